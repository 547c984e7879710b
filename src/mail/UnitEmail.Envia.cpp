/*
 * Turns the composed message into a TMailMessage and sends it through the SMTP client.
 * MontaMensagem reads subject, body and recipients from CdsEmail and the attachment list from
 * CdsEmailAnexo. EnviaEmail applies the account with ConfiguraEmail(true), so the fallback account
 * may be used, then sends and flags the stored row as sent. EnviaEmailTeste uses only the stored
 * account and sends a message with no subject or body. Both build the client and the sender from
 * FMail the same way.
 */
#include <string>

#include "common/EmailValidator.h"
#include "common/TextHelpers.h"
#include "mail/UnitEmail.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

// Each send gets a fresh client for the account, set to three attempts before a failure reaches
// the caller.
TSmtpClient Cliente(const TMailSettings& mail) {
  TSmtpClient client(mail.Account);
  client.Attempts = 3;
  return client;
}

// The sender, format and reading-confirmation options shared by the real and the test message;
// recipients, subject and body are left to the caller.
TMailMessage MensagemVazia(const TMailSettings& mail) {
  TMailMessage message;
  message.From = {mail.From, mail.FromName};
  message.IsHTML = mail.IsHTML;
  message.ReadingConfirmation = mail.ReadingConfirmation;
  return message;
}

}  // namespace

// A recipient text may hold several addresses, one per line or as a list; each becomes
// its own recipient, named by its own address.
TMailMessage TDataEmail::MontaMensagem(const LogScope& log) {
  TMailMessage message = MensagemVazia(FMail);
  // A closed or empty RowSet yields empty text for every field, so the message is built blank
  // instead of failing.
  const auto campo = [this](const char* nome) {
    return CdsEmail.Active() && !CdsEmail.IsEmpty() ? CdsEmail.FieldByName(nome).AsString() : std::string();
  };
  log.Prepara("Corpo do email");
  message.Subject = campo("ASSUNTO");
  message.Body = campo("TEXTO");

  log.Prepara("Endereço(s) principal");
  const std::string para = campo("PARA");
  // Every address found in PARA is its own recipient; the log line below still shows the whole
  // PARA text once.
  for (const std::string& endereco : EmailsDoTexto(para)) message.To.push_back({endereco, endereco});
  log.Line("-Adicionado endereço para envio: " + para + ";");

  log.Prepara("Endereço(s) para envio de cópia(s)");
  for (const std::string& endereco : EmailsDoTexto(campo("CC"))) {
    message.Cc.push_back({endereco, endereco});
    log.Line("Adicionado* endereço para envio de cópia: " + endereco);
  }
  log.Prepara("Endereço(s) para envio de cópia(s) oculta(s)");
  for (const std::string& endereco : EmailsDoTexto(campo("CCO"))) {
    message.Bcc.push_back(endereco);
    log.Line("Adicionado* endereço para envio de cópia oculta: " + endereco);
  }
  log.Prepara("Anexo(s)");
  if (CdsEmailAnexo.Active()) {
    // The loop leaves the attachment cursor past the last row.
    for (CdsEmailAnexo.First(); !CdsEmailAnexo.Eof(); CdsEmailAnexo.Next()) {
      const std::string arquivo = CdsEmailAnexo.FieldByName("ARQUIVO").AsString();
      log.Line("-Anexo: " + arquivo + ";");
      message.Attachments.push_back({arquivo, CdsEmailAnexo.FieldByName("NOME").AsString()});
    }
  }
  return message;
}

bool TDataEmail::EnviaEmail() {
  LogScope log(Name(), "EnviaEmail");
  const auto resultado = [&log](bool ok) {
    log.Result(BoolToSimNao(ok));
    return ok;
  };
  log.Prepara("Parâmetro(s) de envio");
  if (!ConfiguraEmail(true)) {
    log.Line("-Não foi possível configurar o componente de envio. Verifique suas configurações de email;");
    return resultado(false);
  }
  const TMailMessage message = MontaMensagem(log);
  log.Executa("Envio do email");
  // Send raises on failure, so the row below is marked sent only after a send that returned.
  Cliente(FMail).Send(message);
  log.Executa("Registro do envio");
  // The row is found by the identifier GravaDadosEmail stored; IdEmail gives 0 when there is none.
  UpdateSQL(Sessao().ConDADOS, "UPDATE EMAIL SET ENVIADO = 1 WHERE ID_EMAIL = " + std::to_string(IdEmail()) + ";");
  return resultado(true);
}

bool TDataEmail::EnviaEmailTeste(const std::string& FPara) {
  LogScope log(Name(), "EnviaEmailTeste");
  log.Value("FPara", FPara);
  if (ConfiguraEmail(false)) {
    TMailMessage message = MensagemVazia(FMail);
    if (!Blank(FPara)) message.To.push_back({FPara, FPara});
    // Sent on this thread even with UsarThread: a failure must reach the caller.
    Cliente(FMail).Send(message);
    log.Line("-Email de teste enviado para " + FPara + ";");
  }
  // The result is false whether or not the message went out: success shows only in the log,
  // failure as an exception from Send.
  log.Result(BoolToSimNao(false));
  return false;
}
