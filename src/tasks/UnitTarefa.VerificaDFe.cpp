// The daily DFe distribution row, written by the server computer.
#include <exception>

#include "common/Clock.h"
#include "runtime/LogLines.h"
#include "tasks/PassosVerificacao.h"
#include "tasks/UnitTarefa.Data.h"

bool TDataTarefa::VerificaTarefasDFe() {
  LogScope log(Name(), "VerificaTarefasDFe");
  try {
    TPassosVerificacao passos(*this, Sessao(), log);
    // Both gates must pass: if the check is disabled or this computer is not the server, false is
    // returned with nothing written.
    if (!passos.Habilitada("TarefaDFeVerificar") || !passos.Servidor()) return false;
    log.Verifica("Distribuição de DFe diária");
    log.Step("Tarefa", "DFe diário");
    log.Value("Dia", FormatData(Date()));
    // An existing row for today still gives true; only a failed write returns false.
    if (passos.ExistenteHoje(TBuscaAgendamento(ttaDFe, cmdDFeDistribuicaoExecutar, tagDiario)) == 0) {
      int id = 0;
      if (!passos.Registra(id, ttaDFe, tagDiario, cmdDFeDistribuicaoExecutar, Now())) return false;
    }
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
