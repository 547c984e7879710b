#include <string>
#include <vector>

#include "commands/UnitWhatsapp.Data.h"
#include "common/FileHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

// A message that could not be sent stays pending and is offered again by the next run,
// until it is 24 hours old. Errors of the database layer reach the caller.
bool TDataWhatsapp::ComandoEnviaMensagensPendentes(bool FFalhaAoEnviar) {
  LogScope log(Name(), "ComandoEnviaMensagensPendentes");
  log.Value("FFalhaAoEnviar", FFalhaAoEnviar);
  log.Verifica("Mensagens pendentes de envio");
  const auto pendentes = SelectSQL(Sessao().ConDADOS,
                                   "SELECT ID_WHATSAPPMSG FROM WHATSAPP_MENSAGEM WHERE (ENVIADO <> 1) AND "
                                   "(DATEDIFF(HOUR,DATAHORA,CURRENT_TIMESTAMP) < 24) ORDER BY DATAHORA; ");
  if (pendentes->IsEmpty()) {
    log.Line("-Nenhuma mensagem de whatsapp pendente de envio encontrada;");
    return true;
  }
  log.Prepara("Mensagens pendentes");
  std::vector<int> ids;
  for (pendentes->First(); !pendentes->Eof(); pendentes->Next())
    ids.push_back(pendentes->FieldByName("ID_WHATSAPPMSG").AsInteger());
  log.Executa("Envio de mensagens pendentes");
  for (const int id : ids) {
    log.Value("Id. da mensagem", id);
    if (WhatsappEnviaMensagem(id))
      Wait(100);
    else
      log.Line("-Erro ao enviar mensagem de whatsapp;");
  }
  log.Result("Sim");
  return true;
}
