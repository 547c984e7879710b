// The rows that talk to people and to the central server: WhatsApp messages, the
// notifications of an operation, and the telephone check of the central server.
#include <optional>
#include <string>

#include "commands/UnitNotificacao.Data.h"
#include "commands/UnitTirselDW.Data.h"
#include "commands/UnitWhatsapp.Data.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

std::optional<bool> TelefonesCentral(TDataTarefa& tarefa, TDataSession& sessao, const TAgendamento& agendamento) {
  if (agendamento.Comando() != cmdRegistroRegistrarNumero) return std::nullopt;
  TDataTirselDW central(&tarefa, &sessao);
  return central.OnePostTelefone();
}

}  // namespace

bool TDataTarefa::ExecutaAgendamentoWhatsapp(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(
      FTarefa, *FormaExecucao(ttaApiWhatsapp), [this](const TAgendamento& agendamento, const LogScope&) {
        TDataWhatsapp whatsapp(this, &Sessao());
        switch (agendamento.Comando()) {
          case cmdApiWhatsappEnviarMensagem:
            return std::optional<bool>(whatsapp.ComandoEnviaMensagensPendentes(false));
          case cmdApiWhatsappChecarNumero:
            return std::optional<bool>(whatsapp.ComandoChecaNumeros(agendamento.ParametroPeloNome("LISTA").vString));
          default:
            return std::optional<bool>();
        }
      });
}

bool TDataTarefa::ExecutaAgendamentoNotificacao(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(
      FTarefa, *FormaExecucao(ttaNotificacao), [this](const TAgendamento& agendamento, const LogScope&) {
        if (agendamento.Comando() != cmdNotificacaoVerificacao) return std::optional<bool>();
        const auto motivo = static_cast<TMotivoNotificacao>(agendamento.ParametroPeloNome("MOTIVO").vInteger);
        // Only the motives of an operation generate anything; the others count as done.
        if (TDataNotificacao::TipoMotFromMotivo(motivo) != tipmotOperacao) return std::optional<bool>(true);
        TDataNotificacao notificacao(this, &Sessao());
        return std::optional<bool>(notificacao.GeraNotificacoesOperacao(
            motivo, agendamento.ParametroPeloNome("ID_OPERACAO").vInteger,
            agendamento.ParametroPeloNome("DATAHORA").vDateTime));
      });
}

bool TDataTarefa::ExecutaAgendamentoRegistro(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(FTarefa, *FormaExecucao(ttaRegistro),
                                   [this](const TAgendamento& agendamento, const LogScope&) {
                                     return TelefonesCentral(*this, Sessao(), agendamento);
                                   });
}

bool TDataTarefa::ExecutaAgendamentoOne(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(FTarefa, *FormaExecucao(ttaDepOne),
                                   [this](const TAgendamento& agendamento, const LogScope&) {
                                     return TelefonesCentral(*this, Sessao(), agendamento);
                                   });
}
