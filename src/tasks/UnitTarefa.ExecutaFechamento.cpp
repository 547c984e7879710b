// The monthly closing's rows: the closing of the month MES (queuing its mail row) and the
// mail of a recorded closing.
#include <optional>

#include "commands/UnitSuporte.Data.h"
#include "tasks/UnitTarefa.Data.h"

bool TDataTarefa::ExecutaAgendamentoFechamentoMensal(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(
      FTarefa, *FormaExecucao(ttaFechamentoMensal), [this](const TAgendamento& agendamento, const LogScope&) {
        TDataSuporte suporte(this, &Sessao());
        switch (agendamento.Comando()) {
          case cmdFechamentoMensalExecutar:
            return std::optional<bool>(
                suporte.ComandoExecutaFechamentoMensal(agendamento.ParametroPeloNome("MES").vString, true));
          case cmdFechamentoMensalEnviarEmail:
            return std::optional<bool>(
                suporte.ComandoEnviaEmailFechamentoMensal(agendamento.ParametroPeloNome("ID_FECHAMENTO").vInteger));
          default:
            return std::optional<bool>();
        }
      });
}
