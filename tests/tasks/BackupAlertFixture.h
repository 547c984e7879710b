#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mail/MailFixture.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "tasks/UnitTarefa.Data.h"

// The demo shop with its mail account on the local SMTP server and a documents folder of
// its own, with the rows the alerts and the retention read written directly: backup
// schedule rows with their attempts, and backups with their verification rows. Moments
// are given as offsets from the database's CURRENT_TIMESTAMP.
class BackupAlertFixture : public MailFixture {
 protected:
  // The company is named after the test, since the mail subjects carry its name and the
  // SMTP server serves the whole test program.
  BackupAlertFixture()
      : Company(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 60)) {
    Sql("UPDATE PESSOAS SET XNOME = '" + Company + "' WHERE ID_PESSOA = 1");
  }

  void Begin() {
    Start();
    Computer = Session.Equipamento().EquiptoPC.IdEquipamento;
    ASSERT_NE(Computer, 0);
  }

  // "DATEADD(<minutes> MINUTE TO CURRENT_TIMESTAMP)"
  static std::string Ago(int minutes) {
    return std::string("DATEADD(") + std::to_string(-minutes) + " MINUTE TO CURRENT_TIMESTAMP)";
  }

  // A cmdBackupExecutar row scheduled at the start of the day `day` days from the
  // database's today (0 today, -1 yesterday: so no run near midnight moves it), with `attempts` attempts
  // (the last `lastAttemptAgo` minutes ago, the others a minute apart before it) and,
  // when executed, stamped at its last attempt. Returns its identifier.
  int BackupRow(int day, int attempts, bool executed, int lastAttemptAgo, int computer = -1) {
    const int id = static_cast<int>(NovoID(Session.ConDADOS, "GEN_ID_AGENDAMENTO"));
    Sql(std::string(
            "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, TIPO, COMANDO, DESCRICAO, AGENDAMENTO, "
            "EXECUCAO) VALUES (") +
        std::to_string(id) + ", " + std::to_string(computer < 0 ? Computer : computer) +
        ", 'tagDiario', 'cmdBackupExecutar', 'Backup', DATEADD(" + std::to_string(day) +
        " DAY TO CAST(CURRENT_DATE AS TIMESTAMP)), " + (executed ? Ago(lastAttemptAgo) : std::string("NULL")) + ")");
    for (int i = 0; i < attempts; ++i)
      Sql(std::string("INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO, DATAHORA, FINALIZADA) VALUES (") +
          std::to_string(id) + ", " + Ago(lastAttemptAgo + attempts - 1 - i) + ", 1)");
    return id;
  }

  // A backup recorded `ago` minutes ago with its verification row (resultado: "1", "0",
  // "2" or "NULL"). Returns its identifier.
  int Backup(const std::string& archive, int ago, const std::string& resultado, const std::string& message = "",
             int computer = -1) {
    const int id = static_cast<int>(NovoID(Session.ConDADOS, "GEN_ID_BACKUP"));
    Sql(std::string("INSERT INTO SYSTEM_BACKUP (ID_BACKUP, PATH, CHECK_BASE, DATAHORA) VALUES (") + std::to_string(id) +
        ", '" + archive + "', 1, " + Ago(ago) + ")");
    Sql(std::string(
            "INSERT INTO SYSTEM_BACKUP_VERIFICACAO (ID_BACKUP, ID_EQUIPAMENTO, ARQUIVO, DATAHORA, RESULTADO, MENSAGEM) "
            "VALUES (") +
        std::to_string(id) + ", " + std::to_string(computer < 0 ? Computer : computer) + ", '" + archive + "', " +
        (resultado == "NULL" ? std::string("NULL") : Ago(ago - 1)) + ", " + resultado + ", '" + message + "')");
    return id;
  }

  void Parameter(const std::string& name, const std::string& value) {
    Sql("DELETE FROM CONFIG_PARAMETRO WHERE PARAMETRO = '" + name + "'");
    Sql("INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (-1, '" + name + "', '" +
        value + "', '" + name + "')");
  }

  // One tick's alert pass, with the memory the service would keep, in a session started
  // afresh as each tick starts it (the parameters are read again).
  bool Tick() {
    Session.SessionStop();
    EXPECT_TRUE(Session.SessionStart());
    return TDataTarefa(nullptr, &Session).VerificaAlertas(Memory);
  }

  // The incident's row: "<AVISADO set>/<FECHADO set>" as "S"/"N", or "<none>".
  std::string Incident(const std::string& kind) {
    return Value(std::string("SELECT IIF(AVISADO IS NULL, 'N', 'S') || '/' || IIF(FECHADO IS NULL, 'N', 'S') "
                             "FROM SYSTEM_BACKUP_ALERTA WHERE ID_EQUIPAMENTO = ") +
                 std::to_string(Computer) + " AND TIPO = '" + kind + "'");
  }

  std::string ComputerName() { return Session.Equipamento().EquiptoPC.Nome; }

  const std::string Company;
  TempFolder Documents;
  ScopedEnv DocumentsEnv{"XDG_DOCUMENTS_DIR", Documents.Path()};
  TMemoriaAlertas Memory;
  int Computer = 0;
};
