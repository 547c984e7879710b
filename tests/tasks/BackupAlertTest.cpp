// The backup alerts against the real SMTP server: incidents opened, mailed once, retried
// and closed over several ticks, on rows written as the executor and the drill write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clock.h"
#include "tasks/BackupAlertCheck.h"
#include "tasks/BackupAlertFixture.h"

namespace {

using Strings = std::vector<std::string>;

class BackupAlertTest : public BackupAlertFixture {
 protected:
  std::string Subject(const std::string& start, const std::string& what) {
    return start + what + " - " + ComputerName() + " - " + Company;
  }
  std::size_t Mails(const std::string& subject) { return Server.Received(subject).size(); }
};

TEST_F(BackupAlertTest, AFailedRowIsMailedOnceAndItsRecoveryOnce) {
  Begin();
  BackupRow(0, 3, false, 20);
  const std::string alerta = Subject("ALERTA de backup: ", "o backup falhou");
  const std::string normal = Subject("Backup normalizado: ", "o backup falhou");
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(Tick()) << Log();
  ASSERT_EQ(Mails(alerta), 1u) << Log();
  EXPECT_EQ(Incident(kAlertaBackupFalhou), "S/N");

  const std::string mail = Server.Received(alerta).front();
  EXPECT_EQ(SmtpServer::Field(mail, "rcpt_tos"), "contato@papelaria-ipe.example");
  const std::string body = SmtpServer::Field(mail, "body");
  for (const std::string& part : {ComputerName(), Dados.Path(), std::string("falhou em 3 tentativas"),
                                  std::string("Último backup bom (verificado): nenhum."), std::string("O que fazer:")})
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  EXPECT_NE(Log().find("-Alerta de backup aberto = BACKUP_FALHOU: O backup agendado para "), std::string::npos);

  // The next hour's retry succeeds: one recovery mail, however many ticks follow.
  BackupRow(0, 1, true, 5);
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(Tick());
  EXPECT_EQ(Mails(normal), 1u) << Log();
  EXPECT_EQ(Mails(alerta), 1u);
  EXPECT_EQ(Incident(kAlertaBackupFalhou), "S/S");
  EXPECT_NE(Log().find("-Alerta de backup encerrado = BACKUP_FALHOU;"), std::string::npos);

  // A later failure is a new incident, told again.
  BackupRow(0, 3, false, 1);
  Tick();
  Tick();
  EXPECT_EQ(Mails(alerta), 2u);
  EXPECT_EQ(Incident(kAlertaBackupFalhou), "S/N");
}

// Which rows make the incident: the executor's pick rule allows 3 attempts in a row and
// only today's rows, so a row is lost after its 3 attempts or once its day has passed.
TEST_F(BackupAlertTest, ARowFailsAfterItsThreeAttemptsOrItsDay) {
  Begin();
  const struct {
    const char* Name;
    int Day, Attempts;
    bool Executed;
    bool OtherComputer;
    const char* Incident;
  } cases[] = {
      {"today, still retried", 0, 2, false, false, "<none>"},
      {"today, three attempts used", 0, 3, false, false, "S/N"},
      {"yesterday, one attempt", -1, 1, false, false, "S/N"},
      {"yesterday, never tried", -1, 0, false, false, "<none>"},
      {"executed at its third attempt", 0, 3, true, false, "<none>"},
      {"another computer's row", 0, 3, false, true, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Sql("DELETE FROM TAREFA_AGENDAMENTO_EXECUCAO");
    Sql("DELETE FROM TAREFA_AGENDAMENTO");
    Sql("DELETE FROM SYSTEM_BACKUP_ALERTA");
    BackupRow(c.Day, c.Attempts, c.Executed, 10, c.OtherComputer ? Computer + 100 : -1);
    ASSERT_TRUE(Tick()) << Log();
    EXPECT_EQ(Incident(kAlertaBackupFalhou), c.Incident);
  }
}

TEST_F(BackupAlertTest, AMailThatFailedIsTriedAgainAnHourLater) {
  Sql("UPDATE CONFIG_MAIL SET PORT = 1");  // nothing listens there
  Begin();
  BackupRow(0, 3, false, 20);
  const std::string alerta = Subject("ALERTA de backup: ", "o backup falhou");
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Incident(kAlertaBackupFalhou), "N/N");
  EXPECT_NE(Log().find("-Não foi possível enviar o aviso de BACKUP_FALHOU, nova tentativa em uma hora = "),
            std::string::npos)
      << Log();

  // The server is back, but the hour has not passed.
  Sql(std::string("UPDATE CONFIG_MAIL SET PORT = ") + std::to_string(Server.PlainPort()));
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Mails(alerta), 0u);
  EXPECT_NE(Log().find("-Aviso de BACKUP_FALHOU adiado: o último envio falhou em "), std::string::npos);

  Memory.FalhaEnvio[AlertaChaveEnvio(Computer, kAlertaBackupFalhou, false)] = Now() - 61.0 / (24 * 60);
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Mails(alerta), 1u) << Log();
  EXPECT_EQ(Incident(kAlertaBackupFalhou), "S/N");
  EXPECT_TRUE(Memory.FalhaEnvio.empty());
}

TEST_F(BackupAlertTest, AFailedVerificationIsMailedUntilANewerBackupVerifies) {
  Begin();
  BackupRow(0, 1, true, 30);
  Backup("/docs/Backup/2026/12/01/20261201220000.zip", 60, "1");
  Backup("/docs/Backup/2026/12/02/20261202220000.zip", 30, "0", "DADOS.FBK: gbak: checksum error");
  const std::string alerta = Subject("ALERTA de backup: ", "a verificação do backup falhou");
  const std::string normal = Subject("Backup normalizado: ", "a verificação do backup falhou");
  ASSERT_TRUE(Tick());
  ASSERT_EQ(Mails(alerta), 1u) << Log();
  const std::string body = SmtpServer::Field(Server.Received(alerta).front(), "body");
  EXPECT_NE(body.find("20261202220000.zip"), std::string::npos) << body;
  EXPECT_NE(body.find("DADOS.FBK: gbak: checksum error"), std::string::npos) << body;
  EXPECT_NE(body.find("Último backup bom (verificado): /docs/Backup/2026/12/01/20261201220000.zip"), std::string::npos)
      << body;

  // A newer backup not verified yet changes nothing; once verified, the incident ends.
  const int pendente = Backup("/docs/Backup/2026/12/03/20261203220000.zip", 10, "NULL");
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Incident(kAlertaVerificacaoFalhou), "S/N");
  Sql(std::string(
          "UPDATE SYSTEM_BACKUP_VERIFICACAO SET RESULTADO = 1, DATAHORA = CURRENT_TIMESTAMP WHERE ID_BACKUP = ") +
      std::to_string(pendente));
  ASSERT_TRUE(Tick());
  ASSERT_TRUE(Tick());
  EXPECT_EQ(Mails(alerta), 1u);
  EXPECT_EQ(Mails(normal), 1u) << Log();
  EXPECT_EQ(Incident(kAlertaVerificacaoFalhou), "S/S");
}

// How long a computer may go without a good backup, against the database's clock.
TEST_F(BackupAlertTest, NoGoodBackupForLongerThanTheSettingOpensAnIncident) {
  Begin();
  const struct {
    const char* Name;
    int FirstRowDay;    // the day of the computer's only backup row; 1: none
    int VerifiedAgo;    // minutes since the verified backup; -1: none
    int UnverifiedAgo;  // minutes since a newer backup not verified; -1: none
    const char* Horas;  // BackupAlertaHoras; null: the default
    const char* Verificar;
    const char* Incident;
  } cases[] = {
      {"verified 25 hours ago", 0, 25 * 60, -1, nullptr, "1", "<none>"},
      {"verified 27 hours ago", 0, 27 * 60, -1, nullptr, "1", "N/N"},
      {"verified 27 hours ago, 30 allowed", 0, 27 * 60, -1, "30", "1", "<none>"},
      {"newer backup not verified", 0, 27 * 60, 60, nullptr, "1", "N/N"},
      {"newer backup, drill off", 0, 27 * 60, 60, nullptr, "0", "<none>"},
      {"none verified, rows since 3 days", -3, -1, -1, nullptr, "1", "N/N"},
      {"none verified, rows since today", 0, -1, -1, nullptr, "1", "<none>"},
      {"no backup rows", 1, 27 * 60, -1, nullptr, "1", "<none>"},
  };
  // The mail account points nowhere: this test is about the incident, not its mail.
  Sql("UPDATE CONFIG_MAIL SET PORT = 1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* table : {"TAREFA_AGENDAMENTO_EXECUCAO", "TAREFA_AGENDAMENTO", "SYSTEM_BACKUP_VERIFICACAO",
                              "SYSTEM_BACKUP", "SYSTEM_BACKUP_ALERTA"})
      Sql(std::string("DELETE FROM ") + table);
    Parameter("BackupAlertaHoras", c.Horas ? c.Horas : "26");
    Parameter("BackupVerificar", c.Verificar);
    if (c.FirstRowDay <= 0) BackupRow(c.FirstRowDay, 0, false, 0);
    if (c.VerifiedAgo >= 0) Backup("/docs/verificado.zip", c.VerifiedAgo, "1");
    if (c.UnverifiedAgo >= 0) Backup("/docs/pendente.zip", c.UnverifiedAgo, "NULL");
    ASSERT_TRUE(Tick()) << Log();
    EXPECT_EQ(Incident(kAlertaSemBackupVerificado), c.Incident);
  }
}

TEST_F(BackupAlertTest, SwitchedOffNothingIsOpenedNorMailed) {
  Parameter("BackupAlerta", "0");
  Begin();
  BackupRow(0, 3, false, 20);
  EXPECT_FALSE(Tick());
  EXPECT_EQ(Incident(kAlertaBackupFalhou), "<none>");
  EXPECT_NE(Log().find("-Alertas de backup desligados (BackupAlerta = 0);"), std::string::npos);
}

}  // namespace
