// The backup alert as the real service raises it: tick by tick, a backup row that keeps
// failing is mailed once to the shop through its account.
#include <gtest/gtest.h>

#include <string>

#include "support/ServiceRun.h"
#include "support/SmtpServer.h"

namespace {

class ServiceAlertTest : public ServiceRun {
 protected:
  // The plain listener: the faked 2024 clock is before the test CA's validity. The
  // company gets a name of its own, since the subject carries it and the server serves
  // every test of the program.
  ServiceAlertTest() {
    Execute(std::string("UPDATE CONFIG_MAIL SET HOST = '127.0.0.1', PORT = ") + std::to_string(Server.PlainPort()) +
            ", USERNAME = '" + SmtpServer::User() + "', FPASSWORD = '" + SmtpServer::Password() +
            "', SET_SSL = 0, SET_TLS = 0;");
    Execute("UPDATE PESSOAS SET XNOME = 'Loja do Alerta' WHERE ID_PESSOA = 1;");
  }

  SmtpServer& Server = SmtpServer::Shared();
};

TEST_F(ServiceAlertTest, ARowThatUsedItsThreeAttemptsIsMailedOnceAcrossTicks) {
  Parametro("BackupGbakExec", "/bin/false");
  for (const char* moment : {"2024-05-15 10:00:00", "2024-05-15 10:01:00", "2024-05-15 10:02:00", "2024-05-15 10:03:00",
                             "2024-05-15 10:04:00"})
    Run(moment);
  const Rows computer = Query("SELECT PC_NOME FROM CONFIG_EQUIPAMENTO_PC");
  ASSERT_EQ(computer.size(), 1u);
  const std::string subject = "ALERTA de backup: o backup falhou - " + computer[0][0] + " - Loja do Alerta";
  EXPECT_EQ(Server.Received(subject).size(), 1u) << Log("20240515");
  EXPECT_EQ(Query("SELECT TIPO, AVISADO IS NOT NULL, FECHADO IS NULL FROM SYSTEM_BACKUP_ALERTA"),
            (Rows{{"BACKUP_FALHOU", "TRUE", "TRUE"}}));
  EXPECT_NE(Log("20240515").find("-Alerta de backup enviado = BACKUP_FALHOU para contato@papelaria-ipe.example;"),
            std::string::npos);
}

}  // namespace
