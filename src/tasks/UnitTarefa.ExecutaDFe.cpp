// The DFe distribution's rows: the daily query of the documents addressed to the company.
#include <optional>

#include "commands/UnitOperacao.Data.h"
#include "tasks/UnitTarefa.Data.h"

bool TDataTarefa::ExecutaAgendamentoDFe(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(FTarefa, *FormaExecucao(ttaDFe), [this](const TAgendamento& agendamento,
                                                                            const LogScope&) {
    if (agendamento.Comando() != cmdDFeDistribuicaoExecutar) return std::optional<bool>();
    TDataOperacao operacao(this, &Sessao());
    return std::optional<bool>(operacao.ComandoDFeDistribuicaoConsulta());
  });
}
