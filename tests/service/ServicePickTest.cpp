// Which due row a tick runs: the pick rule of the execution step, on the real binary.
#include <gtest/gtest.h>

#include <optional>

#include "support/ServiceRun.h"
#include "common/LockFile.h"

namespace {

class ServicePickTest : public ServiceRun {
 protected:
  void SetUp() override {
    // Generation off: only the rows a case writes are in the schedule.
    Execute("UPDATE CONFIG_PARAMETRO SET VALOR = '0' WHERE PARAMETRO = 'BackupModo';");
    const ProcessResult first = Run("2024-05-15 09:00:00");
    ASSERT_TRUE(first.Succeeded()) << first.StdErrTail;
    Computer = std::stoi(Query("SELECT MAX(ID_CONFIGEQUIP) FROM CONFIG_EQUIPAMENTO_PC").at(0).at(0));
    Execute("INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) VALUES (-1, 'ttaBackup', 'Backup');");
  }

  // A row of a command the executor does not handle: each pick shows as one attempt.
  void Row(int id, const std::string& moment, int computer = 0, const std::string& comando = "cmdBackupEnviarAviso") {
    Execute("INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, AGENDAMENTO) "
            "SELECT " + std::to_string(id) + ", " + std::to_string(computer ? computer : Computer) +
            ", ID_TAREFA, 'tagUnico', '" + comando + "', '" + moment + "' FROM TAREFA;");
  }
  void Attempt(int id, const std::string& moment) {
    Execute("INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO, DATAHORA) VALUES (" + std::to_string(id) +
            ", '" + moment + "');");
  }
  std::string Attempts(int id) {
    return Query("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO_EXECUCAO WHERE ID_AGENDAMENTO = " + std::to_string(id) +
                 " AND DATAHORA >= '2024-05-15 10:00:00'")
        .at(0)
        .at(0);
  }

  int Computer = 0;
};

TEST_F(ServicePickTest, TheEarliestDueRowRunsFirstAndOneRowPerTick) {
  Row(1, "2024-05-15 10:20:00");
  Row(2, "2024-05-15 10:10:00");
  Run("2024-05-15 10:00:00");
  EXPECT_EQ(Attempts(2), "1");
  EXPECT_EQ(Attempts(1), "0");
  EXPECT_NE(Log("20240515").find("-Comando não configurado. Tarefa não executada;"), std::string::npos);
}

TEST_F(ServicePickTest, ARowLessThanAnHourAheadQualifiesAndOneAnHourAheadDoesNot) {
  Row(1, "2024-05-15 11:00:00");
  Run("2024-05-15 10:00:00");
  EXPECT_EQ(Attempts(1), "0");
  EXPECT_NE(Log("20240515").find("-Nenhuma tarefa pendente para execução;"), std::string::npos);
  Run("2024-05-15 10:01:00");
  EXPECT_EQ(Attempts(1), "1");
}

TEST_F(ServicePickTest, ThreeAttemptsWaitAnHourFromTheLastOne) {
  Row(1, "2024-05-15 08:00:00");
  for (const char* moment : {"2024-05-15 09:20:00", "2024-05-15 09:25:00", "2024-05-15 09:30:00"}) Attempt(1, moment);
  Run("2024-05-15 10:00:00");
  EXPECT_EQ(Attempts(1), "0") << "30 minutes after the third attempt";
  Run("2024-05-15 10:30:30");
  EXPECT_EQ(Attempts(1), "1") << "an hour after it the allowance is 6";
}

TEST_F(ServicePickTest, RowsOfAnotherDayOrAnotherComputerAreNeverPicked) {
  Execute("INSERT INTO CONFIG_EQUIPAMENTO (ID_CONFIGEQUIP, DESCRICAO) VALUES (900, 'OUTRO');"
          "INSERT INTO CONFIG_EQUIPAMENTO_PC (ID_CONFIGEQUIP, SERVIDOR, PC_NOME, PC_CODIGO) "
          "VALUES (900, 0, 'OUTRO', 'ABCDEF01');");
  Row(1, "2024-05-14 23:59:00");
  Row(2, "2024-05-15 10:00:00", 900);
  Run("2024-05-15 10:05:00");
  EXPECT_EQ(Attempts(1), "0");
  EXPECT_EQ(Attempts(2), "0");
}

// Another process working the same database (the service of a second program folder
// sharing the Base folder, say) holds the claim beside the database file: the tick
// neither makes rows nor picks one, and the row runs once the claim is free.
TEST_F(ServicePickTest, WhileAnotherProcessHoldsTheScheduleTheTickLeavesItAlone) {
  Row(1, "2024-05-15 10:00:00");
  std::optional<LockFile> other(std::in_place, Tree.Dados() + ".agendamento.lock");
  ASSERT_EQ(other->State(), LockFile::TState::Held);
  EXPECT_TRUE(Run("2024-05-15 10:05:00").Succeeded());
  EXPECT_EQ(Attempts(1), "0");
  const std::string log = Log("20240515");
  EXPECT_NE(log.find("-Agenda em uso por outro processo = " + Tree.Dados() + ".agendamento.lock;"), std::string::npos);
  EXPECT_EQ(log.find("TirselBackup.ExecutaTarefa", log.rfind("-Agenda em uso")), std::string::npos);
  EXPECT_EQ(log.find("TirselBackup.VerificaTarefasExecutar", log.rfind("-Agenda em uso")), std::string::npos);

  other.reset();
  Run("2024-05-15 10:06:00");
  EXPECT_EQ(Attempts(1), "1");
}

// A cloud row without a record or a file succeeds at once; here the database refuses its
// stamp and its attempt. Both errors are logged, the task lives between its preparation
// line and the run's result line, and the program's exit stops the session only once.
TEST_F(ServicePickTest, ARunWhoseStampAndAttemptAreRefusedLogsEachErrorInItsPlace) {
  Row(1, "2024-05-15 10:00:00", 0, "cmdBackupEnviarNuvem");
  Execute("CREATE EXCEPTION E_RECUSA 'recusa';\nSET TERM ^ ;\n"
          "CREATE TRIGGER T_EXECUCAO FOR TAREFA_AGENDAMENTO BEFORE UPDATE AS BEGIN "
          "EXCEPTION E_RECUSA 'execucao recusada'; END^\n"
          "CREATE TRIGGER T_TENTATIVA FOR TAREFA_AGENDAMENTO_EXECUCAO BEFORE INSERT AS BEGIN "
          "EXCEPTION E_RECUSA 'tentativa recusada'; END^\nSET TERM ; ^\n");
  Run("2024-05-15 10:05:00");
  const std::string all = Log("20240515");
  const std::string log = all.substr(all.rfind("TirselBackup.ServiceStart:"));
  const auto at = [&](const std::string& text) { return log.find(text); };

  const std::size_t tentativa = at("-Tentativa: 1;");
  const std::size_t execucao = at("execucao recusada");
  ASSERT_NE(execucao, std::string::npos) << log;
  ASSERT_NE(at("tentativa recusada"), std::string::npos) << log;
  EXPECT_LT(tentativa, execucao) << "errors are logged once the attempt was tried";
  EXPECT_LT(execucao, at("tentativa recusada"));
  std::size_t erros = 0;
  for (std::size_t i = tentativa; (i = log.find("-Erro = ", i)) < at("DataTarefa.ExecutaAgendamentoBackup;"); ++i) ++erros;
  EXPECT_EQ(erros, 2u) << "each on its own error line";

  EXPECT_LT(at("-Prepara: Dados da tarefa;"), at("TTarefa.Create:"));
  EXPECT_LT(at("TTarefa.Destroy;"), at("TirselBackup.ExecutaTarefa = OK;"));
  std::size_t stops = 0;
  for (std::size_t i = 0; (i = log.find("DataSession.SessionStop:", i)) != std::string::npos; ++i) ++stops;
  EXPECT_EQ(stops, 2u) << "the tick's and the service stop's";
}

}  // namespace
