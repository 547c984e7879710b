// A backup row that failed after its archive took the weekday's name runs again: the
// rerun replaces that archive of its own and keeps last week's as the ".old".
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "support/ServiceRun.h"
#include "archive/ZipComment.h"
#include "support/LocalTools.h"

namespace {

namespace fs = std::filesystem;

class ServiceRerunTest : public ServiceRun {
 protected:
  std::string Quarta() const { return Documents() + "Backup/Semana/Quarta"; }

  // The day's backup row as the rerun left it: executed, and its attempts.
  Rows Linha(const std::string& day) const {
    return Query("SELECT ID_AGENDAMENTO, EXECUCAO IS NOT NULL, TENTATIVAS FROM VIEW_GRID_AGENDAMENTO "
                 "WHERE TIPO = 'tagDiario' AND CAST(AGENDAMENTO AS DATE) = '" + day + "'");
  }

  // After a first attempt of the day failed with its archive in place, a mark of this
  // week goes into the database and the row runs again: the ".old" must still be last
  // week's archive and the ".zip" must hold the mark.
  void ExpectRerunKeepsLastWeek(const std::string& day, const std::string& lastWeek, const std::string& marca,
                                const std::string& attempts) {
    Execute("UPDATE OR INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) "
            "VALUES (-2, 'MarcaSemana', '" + marca + "', 'MarcaSemana') MATCHING (PARAMETRO);");
    Tick(day + " 10:05:00");

    EXPECT_TRUE(ReadFileText(Quarta() + ".old") == lastWeek) << "last week's archive is the old one";
    const std::string dump = RunTool("unzip", {"-p", Quarta() + ".zip", "DADOS.FBK"}).StdOut;
    EXPECT_NE(dump.find(marca), std::string::npos) << "the archive holds this week's data";
    const Rows linha = Linha(day);
    ASSERT_EQ(linha.size(), 1u);
    EXPECT_EQ((std::vector<std::string>{linha[0][1], linha[0][2]}), (std::vector<std::string>{"TRUE", attempts}));
    // Standard tools read it, comment and all; the comment names the row.
    std::string comment;
    ASSERT_TRUE(ReadZipComment(Quarta() + ".zip", comment));
    EXPECT_EQ(comment.rfind("TirselSvcBackup ID_AGENDAMENTO=" + linha[0][0] + " DADOS=", 0), 0u) << comment;
    EXPECT_TRUE(RunTool("unzip", {"-tq", Quarta() + ".zip"}).Succeeded());
    EXPECT_NE(RunTool("unzip", {"-z", Quarta() + ".zip"}).StdOut.find(comment), std::string::npos);
    EXPECT_TRUE(RunTool("7z", {"t", Quarta() + ".zip"}).Succeeded());
    EXPECT_NE(Log(FaketimeDay(day)).find("-Substitui a tentativa anterior do agendamento = " + Quarta() + ".zip;"),
              std::string::npos);
  }

  static std::string FaketimeDay(const std::string& day) {
    return day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2);
  }
};

TEST_F(ServiceRerunTest, ARowThatFailedAfterItsArchiveWasInPlaceKeepsLastWeeksArchiveOnItsRerun) {
  struct Case {
    const char* name;
    std::string day;  // a Wednesday, one week after the case before
    std::string refusal;
    std::string undo;
  };
  const Case cases[] = {
      {"the record is refused", "2024-05-22",
       "CREATE EXCEPTION E_RECUSA 'recusado';\nSET TERM ^ ;\n"
       "CREATE TRIGGER T_RECUSA FOR SYSTEM_BACKUP BEFORE INSERT AS BEGIN EXCEPTION E_RECUSA; END^\nSET TERM ; ^\n",
       "DROP TRIGGER T_RECUSA; DROP EXCEPTION E_RECUSA;"},
      {"the marker is refused", "2024-05-29",
       "CREATE EXCEPTION E_RECUSA 'recusado';\nSET TERM ^ ;\n"
       "CREATE TRIGGER T_RECUSA FOR SISTEMA_REGISTRO BEFORE INSERT AS BEGIN EXCEPTION E_RECUSA; END^\nSET TERM ; ^\n",
       "DROP TRIGGER T_RECUSA; DROP EXCEPTION E_RECUSA;"},
      {"the cloud follow-up row is refused", "2024-06-05",
       "UPDATE CONFIG_PARAMETRO SET VALOR = '1' WHERE PARAMETRO = 'CheckTarefaBackupNuvem';\n"
       "CREATE EXCEPTION E_RECUSA 'recusado';\nSET TERM ^ ;\n"
       "CREATE TRIGGER T_RECUSA FOR TAREFA_AGENDAMENTO BEFORE INSERT AS BEGIN "
       "IF (NEW.COMANDO = 'cmdBackupEnviarNuvem') THEN EXCEPTION E_RECUSA; END^\nSET TERM ; ^\n",
       "DROP TRIGGER T_RECUSA; DROP EXCEPTION E_RECUSA;"},
  };
  Tick("2024-05-15 10:00:00");
  ASSERT_TRUE(fs::exists(Quarta() + ".zip")) << Log("20240515");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lastWeek = ReadFileText(Quarta() + ".zip");
    Execute(c.refusal);
    Tick(c.day + " 10:00:00");
    Execute(c.undo);
    // The failed attempt published its archive and rotated last week's, as any run does.
    ASSERT_TRUE(ReadFileText(Quarta() + ".old") == lastWeek) << Log(FaketimeDay(c.day));
    ASSERT_FALSE(ReadFileText(Quarta() + ".zip") == lastWeek);
    ASSERT_EQ(Linha(c.day).at(0).at(1), "FALSE");

    ExpectRerunKeepsLastWeek(c.day, lastWeek, std::string("MARCA-") + c.day, "2");
  }
}

// The service dies between placing the archive and recording it.
TEST_F(ServiceRerunTest, AServiceKilledBeforeTheRecordKeepsLastWeeksArchiveOnItsRerun) {
  Tick("2024-05-15 10:00:00");
  const std::string lastWeek = ReadFileText(Quarta() + ".zip");
  ASSERT_FALSE(lastWeek.empty());
  // The marker's insert, the first write after the archive is in place, takes seconds.
  Execute("SET TERM ^ ;\nCREATE TRIGGER T_LENTO FOR SISTEMA_REGISTRO BEFORE INSERT AS "
          "DECLARE I BIGINT = 0; BEGIN WHILE (I < 400000000) DO I = I + 1; END^\nSET TERM ; ^\n");
  const pid_t pid = Start("@2024-05-22 10:00:00", "-ONCE");
  ASSERT_TRUE(WaitForLog("20240522", "-Registra: Execução do backup;", 120)) << Log("20240522");
  kill(pid, SIGKILL);
  EXPECT_EQ(WaitForExit(pid), 128 + SIGKILL);
  Execute("DROP TRIGGER T_LENTO;");
  ASSERT_EQ(Query("SELECT COUNT(*) FROM SYSTEM_BACKUP"), (Rows{{"1"}})) << "killed before the record";
  ASSERT_TRUE(ReadFileText(Quarta() + ".old") == lastWeek);

  // The killed attempt was never counted.
  ExpectRerunKeepsLastWeek("2024-05-22", lastWeek, "MARCA-MORTO", "1");
}

}  // namespace
