#pragma once

#include <string>

#include "common/FileHelpers.h"
#include "common/Telefone.h"
#include "session/UnitIdHttp.Data.h"
#include "session/UnitPadrao.Data.h"

class LogScope;

// The WhatsApp messages "DataWhatsapp": a text or a file for one telephone number, stored
// in WHATSAPP_MENSAGEM (with WHATSAPP_TEXTO or WHATSAPP_ARQUIVO) and sent through the
// provider of the current account (WHATSAPP_CONFIG). Only WhatsGW (TDataWhatsGW) sends;
// a message stays pending until a send succeeded, and is offered again by the pending run
// while it is younger than 24 hours.
//
// The current account is read lazily: the first active one by identifier, or the one
// chosen with SetIdConf. With no account the getters give 0 or an empty text.
//
// The interactive variants (the product's message window) do not exist under a service:
// asked for, they log a line and answer false.
class TDataWhatsapp : public TDataPadrao {
 public:
  // owner may be null; session null means the global DataSession. Both are borrowed.
  TDataWhatsapp(const TDataModule* owner, TDataSession* session);

  // Register a message, not sent (ENVIADO 0); FWhatsappMesgId becomes its identifier.
  // A file: FArquivo.Nome is the description, FArquivo.Caminho + FArquivo.Nome the path,
  // which must lie under an allowed folder.
  bool WhatsappGravaMensagem(const std::string& FTexto, const std::string& FPara);
  bool WhatsappGravaMensagem(const TArquivo& FArquivo, const std::string& FPara);
  // The text (when not blank) and every file for every number; always true.
  bool WhatsappGravaMensagem(const std::string& FTexto, const TPesFones& FFones, const TArquivos& FArquivos);

  // Send one stored message and mark it sent.
  bool WhatsappEnviaMensagem(int FIdMensagem);
  // Register and send; FUsarFormulario asks for the interactive window (false here).
  bool WhatsappEnviaMensagem(const std::string& FTexto, const std::string& FPara, bool FUsarFormulario);
  bool WhatsappEnviaMensagem(const TArquivo& FArquivo, const std::string& FPara, bool FUsarFormulario);

  // Sends every pending message younger than 24 hours, oldest first; always true.
  bool ComandoEnviaMensagensPendentes(bool FFalhaAoEnviar);
  // Asks the provider which of the numbers (comma-separated; empty: the ONE database's
  // numbers not checked in the last 30 days) have WhatsApp.
  bool ComandoChecaNumeros(const std::string& FFones);

  // The current account.
  int GetIdConf();
  int GetIdEmit();
  TApi GetApi();
  std::string GetToken();
  std::string GetDeFone();
  // Chooses the account of that identifier as the current one.
  void SetIdConf(int FIdConf);

  // The identifier of the last registered message; 0 before any.
  int FWhatsappMesgId = 0;

  // Provider dispatch. Only apiWhatsappGW sends (through TDataWhatsGW); apiTirsel and
  // apiConnectZap have no sending of their own and refuse with a log line, every other
  // provider gives false. A file must lie under an allowed folder, checked again here on
  // its real path; it goes as a "document", "application/pdf" for a name ending in ".pdf"
  // (that exact case) and "application/octet-stream" otherwise. FId is the message's
  // identifier, sent as the custom message id. A gateway answer that cannot be read
  // raises std::runtime_error (WhatsappEnviaMensagem and ComandoChecaNumeros catch it).
  bool EnviaTexto(TApi FApi, const std::string& FDe, const std::string& FToken, const std::string& FPara,
                  const std::string& FTexto, const std::string& FId);
  bool EnviaArquivo(TApi FApi, const std::string& FDe, const std::string& FToken, const std::string& FPara,
                    const std::string& FArquivo, const std::string& FDescricao, const std::string& FId);
  // FNumeros: comma-separated numbers. Only apiWhatsappGW can check them.
  bool ChecaNumerosWhatsapp(TApi FApi, const std::string& FDe, const std::string& FToken,
                            const std::string& FNumeros);

  // Whether the file may be sent: it is none of the service's own (ArquivoRestrito) and its
  // real path lies under one of the folders of the parameter "WhatsappPastasPermitidas"
  // (";"-separated; empty, the default: the user's documents folder).
  bool ArquivoPermitido(const std::string& FArquivo);

 private:
  struct TConta {
    int IdConf = 0;
    int IdEmit = 0;
    TApi Api = apiNenhuma;
    std::string Token;
    std::string Fone;
  };
  const TConta& Conta();

  // Registers one message: a text, or with FArquivo a file; the lines go to the caller's log.
  bool GravaMensagem(const std::string& FTexto, const TArquivo* FArquivo, const std::string& FPara,
                     const LogScope& log);
  // The sender (always the current account's number) and the recipient, normalised by
  // the treat parameters and refused by the verify parameters.
  bool VerificaFone(std::string& FFone, bool FRemetente, bool FVerificaTamanho, const LogScope& log);
  // The ONE database's numbers (digits, each once) not checked in the last 30 days.
  std::string FonesSemVerificacaoRecente(const LogScope& log);

  bool FContaCarregada = false;
  int FIdConfEscolhida = 0;  // 0: the first active account
  TConta FConta;
};
