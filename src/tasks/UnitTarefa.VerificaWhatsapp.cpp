// The sending row of the WhatsApp messages still pending, written by the server computer
// when a provider is configured and a message younger than 24 hours waits.
#include <exception>
#include <string>

#include "commands/UnitWhatsapp.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "tasks/PassosVerificacao.h"
#include "tasks/UnitTarefa.Data.h"

// Schedules at most one WhatsApp send-message task per day. It returns true when such a task
// already exists or was just registered; every early exit returns false, and so does any
// std::exception, which is logged and not rethrown.
bool TDataTarefa::VerificaTarefasWhatsapp() {
  LogScope log(Name(), "VerificaTarefasWhatsapp");
  try {
    TDataSession& sessao = Sessao();
    TPassosVerificacao passos(*this, sessao, log);
    if (!passos.Habilitada("TarefaWhatsappVerificar") || !passos.Servidor()) return false;
    log.Verifica("Whatsapp configurado");
    TDataWhatsapp whatsapp(this, &sessao);
    // With no provider configured nothing could be sent, so no task is scheduled.
    if (whatsapp.GetApi() == apiNenhuma) return false;
    log.Verifica("Registro de mensagens não enviadas");
    // A row whose ENVIADO is NULL fails the <> comparison in SQL, so it is not counted. Only
    // whether the result is empty is used below.
    const auto pendentes =
        SelectSQL(sessao.ConDADOS,
                  "SELECT ID_WHATSAPPMSG FROM WHATSAPP_MENSAGEM WHERE (ENVIADO <> 1) AND "
                  "(DATEDIFF(HOUR,DATAHORA,CURRENT_TIMESTAMP) < 24) ORDER BY DATAHORA; ");
    if (pendentes->IsEmpty()) {
      log.Line("-Nenhum registro de mensagen(s) não enviada(s);");
      return false;
    }
    log.Verifica("Agendamento já efetuado");
    const TBuscaAgendamento busca = TBuscaAgendamento(ttaApiWhatsapp, cmdApiWhatsappEnviarMensagem, tagUnico)
                                        .Condicao("AND   (CAST(agd.AGENDAMENTO AS DATE) = CURRENT_DATE) ")
                                        .Condicao("AND   (agd.EXECUCAO IS NULL) ");
    // A single unexecuted task scheduled for today covers all pending messages, so later ticks
    // find it and register nothing new.
    if (passos.Existente(busca) == 0) {
      int id = 0;
      if (!passos.Registra(id, ttaApiWhatsapp, tagUnico, cmdApiWhatsappEnviarMensagem, 0)) return false;
    }
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
