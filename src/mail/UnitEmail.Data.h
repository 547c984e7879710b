#pragma once

#include <cstdint>
#include <string>

#include "platform/SmtpClient.h"
#include "session/UnitPadrao.Data.h"
#include "session/db/TQuery.h"
#include "session/db/TRowSet.h"

class LogScope;
class TConnection;
class TDataSession;

// What ConfiguraEmail applied: the account, the sender and the message options.
struct TMailSettings {
  TSmtpAccount Account;
  std::string From;
  std::string FromName;
  bool IsHTML = true;
  bool ReadingConfirmation = false;
  bool UseThread = false;
};

// One e-mail message with attachments, composed in memory and sent through the shop's
// SMTP account (row 1 of CONFIG_MAIL). Create one module per message on the session:
// NovoEmail, the Registra* calls, EnviaEmail, then free it.
class TDataEmail : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataEmail(const TDataModule* owner, TDataSession* session);

  TQuery QryEmail{"QryEmail"};
  TRowSet CdsEmail{"CdsEmail", &QryEmail};
  TQuery QryEmailAnexo{"QryEmailAnexo"};
  TRowSet CdsEmailAnexo{"CdsEmailAnexo", &QryEmailAnexo};
  TQuery QryConfigMail{"QryConfigMail"};
  TRowSet CdsConfigMail{"CdsConfigMail", &QryConfigMail};

  // Whether EnviaEmailTeste may send in the background; nothing sets it.
  bool UsarThread = false;

  // Opens the message and attachment RowSets empty. Errors of the database layer pass.
  void NovoEmail();
  // The body, or the body with FTexto added when FAdicionar.
  void RegistraTexto(const std::string& FTexto, bool FAdicionar);
  void RegistraAssunto(const std::string& FAssunto);
  // The main recipient text (replaced); may hold several addresses (lines or a list).
  void RegistraEndereco(const std::string& FEndereco);
  // Adds a copy address as a new line of CC.
  void RegistraEndCopia(const std::string& FEndereco);
  // RegistraEndCopia when PARA is filled, else RegistraEndereco.
  void AdicionaEndereco(const std::string& FEndereco);
  // Adds the file as attachment FNome; a missing file is logged and skipped.
  void RegistraAnexo(const std::string& FNome, const std::string& FArquivo);

  // Applies CONFIG_MAIL row 1 (or, when it has no user name or password and
  // FPadraoSeEmBranco is set, the fallback account of section EmailPadrao, each key from
  // Segredos.ini when that file is private and holds it, else from Config.ini) to Mail().
  // False when the account cannot be read, or the fallback is needed and none is configured.
  bool ConfiguraEmail(bool FPadraoSeEmBranco);
  const TMailSettings& Mail() const { return FMail; }
  // The last ConfiguraEmail took the fallback account the build was configured with.
  bool UsouContaDaCompilacao() const { return FContaPadraoDaCompilacao; }

  // Stamps DATAHORA and checks recipients and subject. False at the first failed check.
  bool DadosEmailOK();
  // Stores message and attachments in one transaction; false (rolled back) on any error.
  bool GravaDadosEmail();
  // Sends the message and marks it sent. False only when the account could not be
  // configured; a failed send raises ESmtpError after the client's three attempts.
  bool EnviaEmail();
  // Sends an empty message to FPara through the stored account, without the fallback.
  // Always false; a failed send raises.
  bool EnviaEmailTeste(const std::string& FPara);
  // Runs after the message row was written: hands its identifier to the attachments.
  void DspEmailAfterUpdateRecord();

 private:
  // Puts the message row in edit, starting it when there is none.
  void EditaEmail();
  // The identifier of the stored message; 0 when it was never stored.
  std::int64_t IdEmail();
  void ReservaIdEmail();
  void GravaAnexos(TConnection& conexao);
  void AplicaContaPadrao();
  TMailMessage MontaMensagem(const LogScope& log);

  TMailSettings FMail;
  bool FContaPadraoDaCompilacao = false;
};
