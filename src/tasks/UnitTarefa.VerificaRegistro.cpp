// The daily telephone check with the central server, written by the server computer.
#include <exception>
#include <string>

#include "common/Clock.h"
#include "runtime/LogLines.h"
#include "tasks/PassosVerificacao.h"
#include "tasks/UnitTarefa.Data.h"

bool TDataTarefa::VerificaTarefasRegistro() {
  LogScope log(Name(), "VerificaTarefasRegistro");
  try {
    TPassosVerificacao passos(*this, Sessao(), log);
    if (!passos.Habilitada("TarefaVerificacaoRegistroVerificar") || !passos.Servidor()) return false;
    // The day marker is looked at but never written here: the daily row is what limits
    // the check to once a day.
    log.Verifica("Registro de tarefa para o dia");
    if (passos.MarcadorExiste({"VERIFICACAOTAREFAVERIFICACAOREGISTRO" + FormatDateTime("yyyyMMdd", Date())})) {
      log.Line("-Verificação de tarefa já executada para o dia;");
      return false;
    }
    log.Verifica("Checagem de telefone(s) diária");
    log.Value("Dia", FormatData(Date()));
    if (passos.ExistenteHoje(TBuscaAgendamento(ttaRegistro, cmdRegistroRegistrarNumero, tagDiario)) == 0) {
      int id = 0;
      if (!passos.Registra(id, ttaRegistro, tagDiario, cmdRegistroRegistrarNumero, Now())) return false;
    }
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
