// Mailing a backup end to end: the real service, tick by tick, makes a backup whose
// configuration asks for mail and then sends the archive through the shop's SMTP account
// to a real SMTP server.
#include <gtest/gtest.h>

#include <string>

#include "support/ServiceRun.h"
#include "support/SmtpServer.h"

namespace {

const std::string Recipient = "contato@papelaria-ipe.example";  // the company's own address
const std::string MailRow =
    "SELECT EXECUCAO IS NOT NULL, TENTATIVAS FROM VIEW_GRID_AGENDAMENTO WHERE COMANDO = 'cmdBackupEnviarEmail'";

class ServiceMailTest : public ServiceRun {
 protected:
  // The service runs under a faked 2024 clock, in which the test CA is not valid yet: the
  // account uses the plain listener, with login.
  ServiceMailTest() { PointAccountAt(SmtpServer::Password()); }

  void PointAccountAt(const std::string& password) const {
    Execute("UPDATE CONFIG_MAIL SET HOST = '127.0.0.1', PORT = " + std::to_string(Server.PlainPort()) +
            ", USERNAME = '" + SmtpServer::User() + "', FPASSWORD = '" + password + "', SET_SSL = 0, SET_TLS = 0;");
  }
  // The demo's weekly configuration, which asks for mail, set to the moment of the first
  // tick, so that its row runs ahead of the daily one written a minute later.
  void WeeklyBackupAt(int weekday, const std::string& hhmm) const {
    Execute("UPDATE CONFIG_BACKUP SET DIA = " + std::to_string(weekday) + ", HORA = '" + hhmm +
            "', EMAIL = 1 WHERE ID_CONFIGBACKUP = 1;");
  }
  // The archive of the one recorded backup and the subject its mail carries.
  void RecordedBackup(std::string& archive, std::string& subject) const {
    const Rows rows = Query("SELECT PATH, DATAHORA FROM SYSTEM_BACKUP");
    ASSERT_EQ(rows.size(), 1u);
    archive = rows[0][0];
    const std::string& t = rows[0][1];  // "2024-05-15 10:00:01.2340"
    subject = "Backup " + t.substr(8, 2) + "/" + t.substr(5, 2) + "/" + t.substr(0, 4) + " " + t.substr(11, 5) +
              " - Papelaria Ipê Comércio de Artigos Ltda";
  }

  SmtpServer& Server = SmtpServer::Shared();
};

TEST_F(ServiceMailTest, TheBackupsArchiveArrivesByMailAtTheNextTick) {
  WeeklyBackupAt(4, "1000");  // Wednesday
  Tick("2024-05-15 10:00:00");
  std::string archive, subject;
  RecordedBackup(archive, subject);
  ASSERT_FALSE(HasFatalFailure()) << Log("20240515");
  EXPECT_EQ(subject.substr(0, 20), "Backup 15/05/2024 10");
  EXPECT_EQ(Query(MailRow), (Rows{{"FALSE", "0"}})) << "the backup queues the mail for a later tick";

  Tick("2024-05-15 10:00:30");
  const std::string got = Server.WaitForSubject(subject);
  ASSERT_FALSE(got.empty()) << Log("20240515");
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"), Recipient);
  EXPECT_EQ(SmtpServer::Field(got, "mail_from"), "backup@papelaria-ipe.example");
  EXPECT_EQ(SmtpServer::Field(got, "attachments"), archive.substr(archive.rfind('/') + 1));
  EXPECT_TRUE(SameFileBytes(got + "/att-1", archive)) << archive;
  EXPECT_EQ(Query(MailRow), (Rows{{"TRUE", "1"}}));
  const std::string log = Log("20240515");
  EXPECT_NE(log.find("DataBackup.ComandoEnviaBackupEmail = Sim;"), std::string::npos);
  EXPECT_EQ(log.find(SmtpServer::Password()), std::string::npos) << "the SMTP password reached the log";
}

TEST_F(ServiceMailTest, ARefusedLoginLeavesTheRowPendingAndALaterTickWithTheAccountFixedDelivers) {
  PointAccountAt("senha-errada");
  WeeklyBackupAt(5, "1000");  // Thursday
  Tick("2024-05-16 10:00:00");
  std::string archive, subject;
  RecordedBackup(archive, subject);
  ASSERT_FALSE(HasFatalFailure()) << Log("20240516");

  Tick("2024-05-16 10:00:30");
  EXPECT_EQ(Query(MailRow), (Rows{{"FALSE", "1"}})) << Log("20240516");
  EXPECT_TRUE(Server.WaitForSubject(subject, 0).empty());
  EXPECT_NE(Log("20240516").find("-Erro = Falha no envio do email: "), std::string::npos) << Log("20240516");

  PointAccountAt(SmtpServer::Password());
  Tick("2024-05-16 10:01:00");
  const std::string got = Server.WaitForSubject(subject);
  ASSERT_FALSE(got.empty()) << Log("20240516");
  EXPECT_TRUE(SameFileBytes(got + "/att-1", archive));
  EXPECT_EQ(Query(MailRow), (Rows{{"TRUE", "2"}}));
  EXPECT_EQ(Log("20240516").find("senha-errada"), std::string::npos) << "a password reached the log";
}

}  // namespace
