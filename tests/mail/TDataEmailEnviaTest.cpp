/*
 * Tests sending through TDataEmail::EnviaEmail and EnviaEmailTeste to the fixture's local SMTP
 * server, checking what the server received and what the mail module logged. Each test changes
 * CONFIG_MAIL or the settings file first, then calls Start(), builds a message and sends it. The
 * result is read back from the server with WaitForSubject() and Field(), from the EMAIL table, and
 * from the log lines after the mark that MailLines() keeps. The tests cover delivery, a refused
 * login, the sent mark on a stored message, a missing attachment, the fallback account over
 * verified TLS, a missing fallback, and the test message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mail/MailFixture.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

class TDataEmailEnvia : public MailFixture {};

TEST_F(TDataEmailEnvia, DeliversEveryRecipientTheSenderNameAndTheAttachmentWithTheLogLines) {
  Start();
  TempFolder folder;
  // Length 15 is given so the NUL byte and the 0xFF byte stay in the file. SameFileBytes then
  // checks that the attachment arrives byte for byte.
  WriteFileText(folder.Path() + "20260512.zip", std::string("PK\x03\x04 arquivo\0\xff", 15));
  TDataEmail email(nullptr, &Session);
  email.NovoEmail();
  email.RegistraTexto("Segue ", true);
  email.RegistraTexto("o backup", true);
  email.RegistraAssunto("Backup semanal");
  email.RegistraEndereco("dono@loja.com.br;socia@loja.com.br");
  email.RegistraEndCopia("contador@escritorio.com.br");
  // An empty copy address is skipped and the other one is trimmed of its spaces, as the expected
  // recipients and log lines below show.
  email.RegistraEndCopia("");
  email.RegistraEndCopia("  auditor@escritorio.com.br ");
  // CCO is set directly on the dataset, inside Edit()/Post().
  email.CdsEmail.Edit();
  email.CdsEmail.FieldByName("CCO").SetAsString("oculto@loja.com.br");
  email.CdsEmail.Post();
  email.RegistraAnexo("backup.zip", folder.Path() + "20260512.zip");
  MailLines();
  EXPECT_TRUE(email.EnviaEmail());

  const std::string got = Server.WaitForSubject("Backup semanal");
  ASSERT_FALSE(got.empty());
  // The order is PARA's two addresses, then the CC addresses, then CCO.
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"),
            "dono@loja.com.br\nsocia@loja.com.br\ncontador@escritorio.com.br\nauditor@escritorio.com.br\n"
            "oculto@loja.com.br");
  EXPECT_EQ(SmtpServer::Field(got, "from"), "Papelaria Ipê <backup@papelaria-ipe.example>");
  EXPECT_EQ(SmtpServer::Field(got, "body"), "Segue o backup");
  EXPECT_EQ(SmtpServer::Field(got, "body_type"), "text/html");  // EmailIsHTML defaults to true
  EXPECT_EQ(SmtpServer::Field(got, "attachments"), "backup.zip");
  EXPECT_TRUE(SameFileBytes(got + "/att-1", folder.Path() + "20260512.zip"));

  // PARA is logged as one line holding the whole ";" list. Each copy address gets its own
  // "Adicionado*" line with no leading "-" and no ending ";".
  const Lines expected = {
      "DataEmail.EnviaEmail:",
      "-Prepara: Parâmetro(s) de envio;",
      "DataEmail.ConfiguraEmail:",
      "-FPadraoSeEmBranco = Sim;",
      "DataEmail.ConfiguraEmail = Sim;",
      "DataEmail.ConfiguraEmail;",
      "-Prepara: Corpo do email;",
      "-Prepara: Endereço(s) principal;",
      "-Adicionado endereço para envio: dono@loja.com.br;socia@loja.com.br;",
      "-Prepara: Endereço(s) para envio de cópia(s);",
      "Adicionado* endereço para envio de cópia: contador@escritorio.com.br",
      "Adicionado* endereço para envio de cópia: auditor@escritorio.com.br",
      "-Prepara: Endereço(s) para envio de cópia(s) oculta(s);",
      "Adicionado* endereço para envio de cópia oculta: oculto@loja.com.br",
      "-Prepara: Anexo(s);",
      "-Anexo: " + folder.Path() + "20260512.zip;",
      "-Executa: Envio do email;",
      "-Executa: Registro do envio;",
      "DataEmail.EnviaEmail = Sim;",
      "DataEmail.EnviaEmail;",
  };
  EXPECT_EQ(MailLines(), expected);
  EXPECT_EQ(Log().find(SmtpServer::Password()), std::string::npos) << "the SMTP password reached the log";
}

TEST_F(TDataEmailEnvia, RefusedLoginRaisesAfterTheExitLineAndLeavesTheMessageUnsent) {
  // A wrong password makes the server refuse the login.
  Sql("UPDATE CONFIG_MAIL SET FPASSWORD = 'errada'");
  Start();
  TDataEmail email(nullptr, &Session);
  email.NovoEmail();
  email.RegistraAssunto("login recusado");
  email.RegistraEndereco("dono@loja.com.br");
  ASSERT_TRUE(email.DadosEmailOK());
  ASSERT_TRUE(email.GravaDadosEmail());
  const std::string id = email.CdsEmail.FieldByName("ID_EMAIL").AsString();
  MailLines();
  // EnviaEmail throws rather than returning false. Its exit line is still written, right after the
  // send step, with no "= Sim" or "= Não" result line.
  EXPECT_THROW(email.EnviaEmail(), ESmtpError);
  const Lines lines = MailLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "DataEmail.EnviaEmail;");
  EXPECT_EQ(lines[lines.size() - 2], "-Executa: Envio do email;");
  // COALESCE turns a NULL ENVIADO into 0, so "never set" and "set to 0" both count as unsent.
  EXPECT_EQ(Value("SELECT COALESCE(ENVIADO, 0) FROM EMAIL WHERE ID_EMAIL = " + id), "0");
  // A zero wait: the message must not be on the server at all.
  EXPECT_TRUE(Server.WaitForSubject("login recusado", 0).empty());
}

TEST_F(TDataEmailEnvia, StoredMessageIsMarkedSentAfterSending) {
  Start();
  TDataEmail email(nullptr, &Session);
  email.NovoEmail();
  email.RegistraAssunto("gravado e enviado");
  email.RegistraEndereco("dono@loja.com.br");
  ASSERT_TRUE(email.DadosEmailOK());
  ASSERT_TRUE(email.GravaDadosEmail());
  const std::string id = email.CdsEmail.FieldByName("ID_EMAIL").AsString();
  ASSERT_TRUE(email.EnviaEmail());
  // Sending a message that was already stored sets its ENVIADO to 1.
  EXPECT_EQ(Value("SELECT ENVIADO FROM EMAIL WHERE ID_EMAIL = " + id), "1");
  EXPECT_FALSE(Server.WaitForSubject("gravado e enviado").empty());
}

TEST_F(TDataEmailEnvia, MissingAttachmentIsSkippedAndTheMessageStillGoes) {
  Start();
  TDataEmail email(nullptr, &Session);
  email.NovoEmail();
  email.RegistraAssunto("sem o anexo");
  email.RegistraEndereco("dono@loja.com.br");
  MailLines();
  email.RegistraAnexo("x.zip", "/nao/existe/x.zip");
  // The missing file is only logged. No attachment row is added and the send goes on without it.
  EXPECT_EQ(MailLines(), (Lines{"DataEmail.RegistraAnexo:", "-FNome = x.zip;", "-FArquivo = /nao/existe/x.zip;",
                                "-Verifica: Anexo;", "-Arquivo para anexo não encontrado;", "DataEmail.RegistraAnexo;"}));
  ASSERT_TRUE(email.EnviaEmail());
  const std::string got = Server.WaitForSubject("sem o anexo");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(SmtpServer::Field(got, "attachments"), "");
}

TEST_F(TDataEmailEnvia, FallbackAccountFromSettingsSendsOverVerifiedTlsWhenTheStoredOneIsBlank) {
  // USERNAME made of spaces counts as blank and triggers the fallback. HOST "nao.usado" and PORT 1
  // would fail if they were used.
  Sql("UPDATE CONFIG_MAIL SET USERNAME = '   ', HOST = 'nao.usado', PORT = 1");
  FallbackIni("127.0.0.1", Server.TlsPort());
  Start();
  // The CA file is stored as a parameter so the TLS connection can verify the local server's
  // certificate.
  Session.Parametros().GravaParametro("EmailArquivoCA", TValue(Server.CaFile()));
  TDataEmail email(nullptr, &Session);
  email.NovoEmail();
  email.RegistraAssunto("pela conta padrão");
  email.RegistraEndereco("dono@loja.com.br");
  ASSERT_TRUE(email.EnviaEmail());
  const std::string got = Server.WaitForSubject("pela conta padrão");
  ASSERT_FALSE(got.empty());
  // The envelope sender is the fallback account's user, not the stored one.
  EXPECT_EQ(SmtpServer::Field(got, "mail_from"), SmtpServer::User());
  EXPECT_EQ(Log().find(SmtpServer::Password()), std::string::npos);
}

TEST_F(TDataEmailEnvia, WithoutAFallbackConfiguredABlankAccountFailsClearly) {
  // A NULL password with no [EmailPadrao] section leaves no account to use. EnviaEmail then
  // returns false instead of throwing.
  Sql("UPDATE CONFIG_MAIL SET FPASSWORD = NULL");
  Start();
  TDataEmail email(nullptr, &Session);
  email.NovoEmail();
  email.RegistraEndereco("dono@loja.com.br");
  MailLines();
  EXPECT_FALSE(email.EnviaEmail());
  const Lines lines = MailLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "-Conta de email padrão não configurada;"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "-Não foi possível configurar o componente de envio. Verifique suas configurações de email;"),
            lines.end());
  EXPECT_EQ(lines[lines.size() - 2], "DataEmail.EnviaEmail = Não;");
}

TEST_F(TDataEmailEnvia, TestMessageUsesTheStoredAccountOnlyAndAnswersFalse) {
  Start();
  {
    TDataEmail email(nullptr, &Session);
    // EnviaEmailTeste answers false even though the message reaches the server, which here gets it
    // with an empty subject.
    EXPECT_FALSE(email.EnviaEmailTeste("teste@loja.com.br"));
    const std::string got = Server.WaitForSubject("");
    ASSERT_FALSE(got.empty());
  }
  // A blank stored account is tried as it stands even with a working fallback configured.
  Sql("UPDATE CONFIG_MAIL SET FPASSWORD = '', PORT = 1");
  FallbackIni("127.0.0.1", Server.PlainPort());
  TDataEmail email(nullptr, &Session);
  EXPECT_THROW(email.EnviaEmailTeste("teste@loja.com.br"), ESmtpError);
  // Port 1 is still set on the component, which shows the fallback was never read.
  EXPECT_EQ(email.Mail().Account.Port, 1);
}

}  // namespace
