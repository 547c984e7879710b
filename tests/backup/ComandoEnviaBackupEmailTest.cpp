/*
 * Tests TDataBackup::ComandoEnviaBackupEmail against the mail fixture's SMTP server. The fixture
 * constructor writes an archive file and a SYSTEM_BACKUP row with id 7. Each test calls Start
 * before writing the BackupEmail parameter, then runs the command. It then checks the received
 * mail's fields and the command's own log lines since FMark. The parameterized suite covers runs
 * that answer false, and the last test covers a failure that is raised instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/UnitBackup.Data.h"
#include "mail/MailFixture.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;

class ComandoEnviaBackupEmail : public MailFixture {
 protected:
  ComandoEnviaBackupEmail() {
    // The file is written before the row naming it is inserted, so PATH points at an existing
    // 100004-byte file, which the first test compares byte for byte with the attachment.
    WriteFileText(Archive, std::string("PK\x03\x04", 4) + std::string(100000, '\x7f'));
    Sql("INSERT INTO SYSTEM_BACKUP (ID_BACKUP, PATH, CHECK_BASE, DATAHORA) VALUES (7, '" + Archive +
        "', 1, TIMESTAMP '2023-05-14 09:30:00')");
  }
  // Each call builds a fresh TDataBackup on the fixture's session, so no state carries between
  // runs.
  bool Run(int id) {
    TDataBackup backup(nullptr, &Session);
    return backup.ComandoEnviaBackupEmail(id);
  }
  // OwnLogLines keeps only the lines logged since FMark, starting at this command's entry line.
  Lines CommandLines() {
    return OwnLogLines(Log(), FMark,
                       [](const std::string& line) { return line == "DataBackup.ComandoEnviaBackupEmail:"; });
  }

  TempFolder Folder;
  // Members initialise in declaration order, so Folder exists before Archive reads its path.
  std::string Archive = Folder.Path() + "20230514093000.zip";
};

TEST_F(ComandoEnviaBackupEmail, MailsTheArchiveToTheCompanyAddressWhenTheParameterIsBlank) {
  Start();
  Session.Parametros().GravaParametro("BackupEmail", TValue("   "));
  FMark = Log().size();
  ASSERT_TRUE(Run(7)) << Log();
  // The subject joins the row's DATAHORA, 2023-05-14 09:30:00, shown as 14/05/2023 09:30, with the
  // company name.
  const std::string subject = "Backup 14/05/2023 09:30 - Papelaria Ipê Comércio de Artigos Ltda";
  const std::string got = Server.WaitForSubject(subject);
  ASSERT_FALSE(got.empty());
  // A parameter of only spaces counts as blank and falls back to the company's address.
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"), "contato@papelaria-ipe.example");
  EXPECT_EQ(SmtpServer::Field(got, "attachments"), "20230514093000.zip");
  EXPECT_EQ(SmtpServer::Field(got, "body"), "");
  EXPECT_TRUE(SameFileBytes(got + "/att-1", Archive));
  const Lines lines = CommandLines();
  // Only the first three and the last three lines are pinned; anything between them may vary.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3),
            (Lines{"DataBackup.ComandoEnviaBackupEmail:", "-FIdBackup = 7;", "-Prepara: Dados do backup;"}));
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
            (Lines{"-Executa: Envio do email;", "DataBackup.ComandoEnviaBackupEmail = Sim;",
                   "DataBackup.ComandoEnviaBackupEmail;"}));
}

TEST_F(ComandoEnviaBackupEmail, TwoAddressesInTheParameterEachReceiveTheMail) {
  Sql("UPDATE PESSOAS SET XNOME = 'Loja Exemplo' WHERE ID_PESSOA = 1");
  Start();
  Session.Parametros().GravaParametro("BackupEmail", TValue("dono@loja.com.br;socia@loja.com.br"));
  ASSERT_TRUE(Run(7)) << Log();
  const std::string got = Server.WaitForSubject("Backup 14/05/2023 09:30 - Loja Exemplo");
  ASSERT_FALSE(got.empty());
  // The two addresses, split at ';', arrive as two recipients in order, joined by a newline in the
  // server's field.
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"), "dono@loja.com.br\nsocia@loja.com.br");
}

// Id goes to Run, Parametro is written as BackupEmail, SemEmailDaEmpresa deletes every
// PESSOA_EMAILS row first, and Linha is the reason expected just before the closing line.
struct FailureCase {
  const char* Name;
  int Id;
  std::string Parametro;
  bool SemEmailDaEmpresa;
  std::string Linha;
};

class ComandoEnviaBackupEmailFalha : public ComandoEnviaBackupEmail,
                                     public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ComandoEnviaBackupEmailFalha, LogsTheReasonAndAnswersFalse) {
  const FailureCase& c = GetParam();
  if (c.SemEmailDaEmpresa) Sql("DELETE FROM PESSOA_EMAILS");
  Start();
  Session.Parametros().GravaParametro("BackupEmail", TValue(c.Parametro));
  FMark = Log().size();
  EXPECT_FALSE(Run(c.Id));
  const Lines lines = CommandLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], c.Linha);
  EXPECT_EQ(lines.back(), "DataBackup.ComandoEnviaBackupEmail;");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComandoEnviaBackupEmailFalha,
    ::testing::Values(FailureCase{"NoBackupRow", 99, "", false, "-Backup não encontrado no registro;"},
                      FailureCase{"NoAddressAnywhere", 7, "", true, "-Email \"\" inválido;"},
                      FailureCase{"MalformedParameter", 7, "dono@loja.com.br;socia", false,
                                  "-Email \"dono@loja.com.br;socia\" inválido;"}),
    [](const auto& info) { return std::string(info.param.Name); });

// This failure surfaces as an ESmtpError rather than false, yet the command's closing log line is
// still written.
TEST_F(ComandoEnviaBackupEmail, UnreachableServerRaisesToTheExecutor) {
  // Port 1 makes the configured mail server unreachable.
  Sql("UPDATE CONFIG_MAIL SET PORT = 1");
  Start();
  EXPECT_THROW(Run(7), ESmtpError);
  const Lines lines = CommandLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "DataBackup.ComandoEnviaBackupEmail;");
}

}  // namespace
