// Which backup the idle tick's restore drill takes: the oldest of this computer still
// pending and short of three attempts, one a call, none while BackupVerificar is 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/SessionFixture.h"
#include "support/TempFolder.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

class VerificacaoPendenteTest : public SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Session.SessionStart()) << Log();
    Computer = Session.Equipamento().EquiptoPC.IdEquipamento;
  }

  // A drill row whose archive is not there: a drill of it fails at once, and says so.
  void Row(int id, int computer, const std::string& resultado = "NULL", int tentativas = 0) {
    Dados.Run("INSERT INTO SYSTEM_BACKUP_VERIFICACAO (ID_BACKUP, ID_EQUIPAMENTO, ARQUIVO, RESULTADO, TENTATIVAS) "
              "VALUES (" +
              std::to_string(id) + ", " + std::to_string(computer) + ", '" + Archive(id) + "', " + resultado + ", " +
              std::to_string(tentativas) + ");");
  }
  std::string Archive(int id) const { return Folder.Path() + std::to_string(id) + ".zip"; }
  bool Drill() {
    TDataTarefa tarefa(nullptr, &Session);
    return tarefa.VerificaBackupPendente();
  }
  // RESULTADO and TENTATIVAS of every row, by ID_BACKUP.
  Rows Outcomes() const {
    return Dados.Query("SELECT ID_BACKUP, RESULTADO, TENTATIVAS FROM SYSTEM_BACKUP_VERIFICACAO ORDER BY 1");
  }

  TempFolder Folder;
  int Computer = 0;
};

TEST_F(VerificacaoPendenteTest, TheOldestPendingBackupOfThisComputerGoesFirstOneACall) {
  Row(5, Computer + 100);   // another computer's
  Row(6, Computer, "NULL", 3);  // tried three times already
  Row(7, Computer, "1", 1);     // drilled
  Row(9, Computer);
  Row(8, Computer);

  EXPECT_FALSE(Drill());
  EXPECT_EQ(Outcomes(), (Rows{{"5", "", "0"}, {"6", "", "3"}, {"7", "1", "1"}, {"8", "0", "1"}, {"9", "", "0"}}));
  EXPECT_EQ(Dados.Value("SELECT MENSAGEM FROM SYSTEM_BACKUP_VERIFICACAO WHERE ID_BACKUP = 8"),
            "Arquivo do backup não encontrado = " + Archive(8));

  EXPECT_FALSE(Drill());
  EXPECT_EQ(Outcomes()[4], (std::vector<std::string>{"9", "0", "1"}));

  const std::size_t mark = Log().size();
  EXPECT_FALSE(Drill());
  EXPECT_NE(Log().find("-Nenhum backup pendente de verificação;", mark), std::string::npos);
  EXPECT_EQ(Outcomes()[0], (std::vector<std::string>{"5", "", "0"}));
  EXPECT_EQ(Outcomes()[1], (std::vector<std::string>{"6", "", "3"}));
}

TEST_F(VerificacaoPendenteTest, SwitchedOffTheRowsStayPendingAndNothingRuns) {
  Row(8, Computer);
  Session.Parametros().GravaParametro("BackupVerificar", "0");
  const std::size_t mark = Log().size();
  EXPECT_FALSE(Drill());
  EXPECT_EQ(Outcomes(), (Rows{{"8", "", "0"}}));
  EXPECT_EQ(Log().find("DataBackup.ComandoVerificaBackup:", mark), std::string::npos);

  Session.Parametros().GravaParametro("BackupVerificar", "1");
  EXPECT_FALSE(Drill());
  EXPECT_EQ(Outcomes(), (Rows{{"8", "0", "1"}}));
}

}  // namespace
