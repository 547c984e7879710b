#include "commands/UnitNotificacao.Data.h"
#include "commands/UnitWhatsapp.Data.h"
#include "runtime/LogLines.h"

bool TDataNotificacao::ExecutaNotificacaoWhatsapp(std::int64_t FIdNotificacao, TAcaoNotificacao FAcao,
                                                  const std::string& FPara, const std::string& FMensagem) {
  LogScope log(Name(), "ExecutaNotificacaoWhatsapp");
  log.Value("FIdNotificacao", FIdNotificacao);
  switch (FAcao) {
    case actnotGravar: break;
    case actnotEditar:
    case actnotEnviar:
      // The editor and the interactive send are windows of the product's programs.
      log.Line("-Janela de mensagem do whatsapp indisponível no serviço;");
      return false;
    default: return false;
  }
  TDataWhatsapp whatsapp(this, GetSessao());
  if (!whatsapp.WhatsappGravaMensagem(FMensagem, FPara)) {
    log.Line("-Mensagem de whatsapp não registrada;");
    return false;
  }
  if (whatsapp.FWhatsappMesgId > 0 && !GravaNotificacaoWhatsapp(FIdNotificacao, whatsapp.FWhatsappMesgId))
    return false;
  log.Result("Sim");
  return true;
}
