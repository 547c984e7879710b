/*
 * Sends a stored message. It reads the message's WHATSAPP_MENSAGEM row and its text and file rows,
 * makes the message's account current, and passes the content to the provider dispatch according
 * to TIPO. ENVIADO is set to 1 only after a confirmed send. The register-and-send variants
 * register through a fresh instance, then send by the new identifier.
 */
#include <exception>
#include <string>

#include "commands/UnitWhatsapp.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

const char* const kSemJanela = "-Janela de mensagem do WhatsApp não disponível no serviço;";

}  // namespace

bool TDataWhatsapp::WhatsappEnviaMensagem(int FIdMensagem) {
  LogScope log(Name(), "WhatsappEnviaMensagem");
  try {
    TConnection& dados = Sessao().ConDADOS;
    log.Value("FIdMensagem", FIdMensagem);
    log.Verifica("Dados da mensagem");
    const auto mensagem = SelectSQL(dados, "SELECT * FROM WHATSAPP_MENSAGEM WHERE ID_WHATSAPPMSG = :ID_WHATSAPPMSG; ",
                                    {TValue(FIdMensagem)});
    // An unknown identifier returns false without an error line.
    if (mensagem->IsEmpty()) return false;
    const std::string id = std::to_string(FIdMensagem);
    // The sender is the one stored in the row, not the current account's number.
    const std::string de = mensagem->FieldByName("DE").AsString();
    const std::string para = mensagem->FieldByName("PARA").AsString();
    const int tipo = mensagem->FieldByName("TIPO").AsInteger();
    // The token and API come from the account the message was registered with, and this object
    // keeps that account as current after the call.
    SetIdConf(mensagem->FieldByName("ID_CONFIGWHATS").AsInteger());
    log.Value("IdConf", GetIdConf());
    log.Value("FId", id);
    log.Value("FDe", de);
    log.Value("FPara", para);
    log.Value("FTipo", tipo);

    log.Verifica("Texto da mensagem");
    // Both content rows are read whatever the type; only the one matching TIPO is used.
    const auto texto = SelectSQL(dados, "SELECT * FROM WHATSAPP_TEXTO WHERE ID_WHATSAPPMSG = :ID_WHATSAPPMSG; ",
                                 {TValue(FIdMensagem)});
    log.Verifica("Arquivo da mensagem");
    const auto arquivo = SelectSQL(dados, "SELECT * FROM WHATSAPP_ARQUIVO WHERE ID_WHATSAPPMSG = :ID_WHATSAPPMSG; ",
                                   {TValue(FIdMensagem)});

    log.Executa("Envio da mensagem");
    if (tipo == 0) {
      if (!EnviaTexto(GetApi(), de, GetToken(), para, texto->FieldByName("TEXTO").AsString(), id)) return false;
    } else if (tipo == 1) {
      // For a file, the ARQUIVO column holds its path and NOME its description.
      if (!EnviaArquivo(GetApi(), de, GetToken(), para, arquivo->FieldByName("ARQUIVO").AsString(),
                        arquivo->FieldByName("NOME").AsString(), id))
        return false;
    }

    log.Line("-Registra envio da mensagem;");
    // A failed send returns before this point, leaving ENVIADO at 0 for the pending run.
    UpdateSQL(dados, "UPDATE WHATSAPP_MENSAGEM SET ENVIADO = 1 WHERE ID_WHATSAPPMSG = :ID_WHATSAPPMSG; ", {TValue(FIdMensagem)});
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataWhatsapp::WhatsappEnviaMensagem(const std::string& FTexto, const std::string& FPara,
                                          bool FUsarFormulario) {
  LogScope log(Name(), "WhatsappEnviaMensagem");
  if (FUsarFormulario) {
    log.Line(kSemJanela);
    return false;
  }
  // A fresh instance starts on the first active account, so registration uses that account's
  // number and not this object's chosen one.
  TDataWhatsapp registro(this, GetSessao());
  if (!registro.WhatsappGravaMensagem(FTexto, FPara)) return false;
  FWhatsappMesgId = registro.FWhatsappMesgId;
  if (!WhatsappEnviaMensagem(FWhatsappMesgId)) return false;
  log.Result("Sim");
  return true;
}

bool TDataWhatsapp::WhatsappEnviaMensagem(const TArquivo& FArquivo, const std::string& FPara, bool FUsarFormulario) {
  LogScope log(Name(), "WhatsappEnviaMensagem");
  if (FUsarFormulario) {
    log.Line(kSemJanela);
    return false;
  }
  TDataWhatsapp registro(this, GetSessao());
  if (!registro.WhatsappGravaMensagem(FArquivo, FPara)) return false;
  FWhatsappMesgId = registro.FWhatsappMesgId;
  if (!WhatsappEnviaMensagem(FWhatsappMesgId)) return false;
  log.Result("Sim");
  return true;
}
