// Copies and restores end to end: rows the real binary runs on its ticks.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "FirebirdDatabase.h"
#include "support/ServiceRun.h"
#include "session/db/TConnection.h"
#include "support/LocalTools.h"

namespace {

namespace fs = std::filesystem;

using Parametros = std::vector<std::pair<std::string, std::string>>;


class ServiceCopyRestoreTest : public ServiceRun {
 protected:
  // Restores land only in the Base folder or a listed one; these land in the test's folder.
  void SetUp() override { Parametro("BackupRestauraPastas", Temp.Path()); }

  // A one-off backup row of this computer, as another program of the shop would queue it;
  // parameters whose value is all digits are integers.
  void Row(int id, const std::string& comando, const std::string& moment, const Parametros& parametros) {
    const std::string computer = Query("SELECT MAX(ID_CONFIGEQUIP) FROM CONFIG_EQUIPAMENTO_PC").at(0).at(0);
    std::string script =
        "INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) SELECT -1, 'ttaBackup', 'Backup' FROM RDB$DATABASE "
        "WHERE NOT EXISTS (SELECT 1 FROM TAREFA WHERE TIPO = 'ttaBackup');\n"
        "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, AGENDAMENTO) "
        "SELECT " + std::to_string(id) + ", " + computer + ", ID_TAREFA, 'tagUnico', '" + comando + "', '" + moment +
        "' FROM TAREFA WHERE TIPO = 'ttaBackup';\n";
    for (const auto& [nome, valor] : parametros) {
      const bool inteiro = !valor.empty() && valor.find_first_not_of("0123456789") == std::string::npos;
      script += "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, " +
                std::string(inteiro ? "VINTEGER" : "VSTRING") + ") VALUES (" + std::to_string(id) + ", '" + nome +
                "', " + (inteiro ? valor : "'" + valor + "'") + ");\n";
    }
    Execute(script);
  }
  // "sim" or "não" for executed, then the attempts.
  Rows RowState(int id) const {
    return Query("SELECT IIF(EXECUCAO IS NULL, 'não', 'sim'), TENTATIVAS FROM VIEW_GRID_AGENDAMENTO "
                 "WHERE ID_AGENDAMENTO = " + std::to_string(id));
  }
};

// The weekly backup asks for a copy: the copy row lands the archive in the folder of the
// backup's day, and a restore row queued afterwards brings the copy back as a database
// with the same data.
TEST_F(ServiceCopyRestoreTest, TheWeeklyBackupIsCopiedToItsDayAndTheCopyRestoresToTheSameData) {
  const std::string copias = Temp.Path() + "Copias";
  Execute("UPDATE CONFIG_BACKUP SET DIA = 4, HORA = '1000', EMAIL = 0, EXTERNO = 1, EXTERNO_CAMINHO = '" + copias +
          "' WHERE ID_CONFIGBACKUP = 1;");
  Tick("2024-05-15 10:00:00");  // a Wednesday: the weekly row is due
  const Rows backups = Query("SELECT PATH FROM SYSTEM_BACKUP");
  ASSERT_EQ(backups.size(), 1u) << Log("20240515");
  const std::string archive = backups[0][0];

  Tick("2024-05-15 10:00:40");
  const std::string copy = copias + "/Papelaria Ipê Comércio de Artigos Ltda/Backup/2024/05/15/" +
                           fs::path(archive).filename().string();
  ASSERT_TRUE(fs::exists(copy)) << Log("20240515");
  EXPECT_TRUE(ReadFileText(copy) == ReadFileText(archive));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO WHERE COMANDO = 'cmdBackupGerarCopia' "
                  "AND EXECUCAO IS NOT NULL"),
            (Rows{{"1"}}));

  const std::string destino = Temp.Path() + "restaurado/";
  Row(9001, "cmdBackupRestaurarZip", "2024-05-15 09:59:00",
      {{"ARQUIVOZIP", copy}, {"LOCALFDB", destino}, {"DADOS", "1"}, {"XML", "0"}});
  Tick("2024-05-15 10:01:00");
  EXPECT_EQ(RowState(9001), (Rows{{"sim", "1"}})) << Log("20240515");
  ASSERT_TRUE(fs::exists(destino + "DADOS.FDB"));
  EXPECT_FALSE(fs::exists(destino + "DADOS.FBK")) << "a completed restore consumes its dump";
  ExpectSameStableRows(destino + "DADOS.FDB");
}

// A restore over a database another program has open is refused and the row waits; once
// the database is free, a later tick restores it.
TEST_F(ServiceCopyRestoreTest, ARestoreOverADatabaseInUseWaitsUntilItIsFree) {
  Execute("UPDATE CONFIG_PARAMETRO SET VALOR = '0' WHERE PARAMETRO = 'BackupModo';");
  Tick("2024-05-15 09:00:00");  // registers this computer
  const std::string pasta = Temp.Path() + "loja/";
  fs::create_directories(pasta);
  const std::string loja = pasta + "LOJA.FDB";
  const std::string dump = pasta + "LOJA.FBK";
  fs::copy_file(Tree.Dados(), loja);
  const ProcessResult gbak = RunTool("gbak", {"-b", loja, dump});
  ASSERT_TRUE(gbak.Succeeded()) << gbak.StdErrTail;
  Row(9002, "cmdBackupRestaurar", "2024-05-15 10:00:00", {{"ARQUIVOFBK", dump}, {"ARQUIVOFDB", loja}});

  {
    TConnection outro("ConOutroPrograma");
    for (const char* linha : {"User_Name=SYSDBA", "Password=x", "Protocol=Local"}) outro.Params().Add(linha);
    outro.Params().Add("Database=" + loja);
    outro.StartTransaction();
    outro.Execute("INSERT INTO SISTEMA_REGISTRO (REGISTRO) VALUES ('EM USO')");

    Tick("2024-05-15 10:00:00");
    EXPECT_NE(Log("20240515").find("-Arquivo FDB em uso, restauração recusada ("), std::string::npos)
        << Log("20240515");
    EXPECT_EQ(RowState(9002), (Rows{{"não", "1"}}));
    EXPECT_FALSE(fs::exists(pasta + "LOJA.old"));
    EXPECT_TRUE(fs::exists(dump));

    // The other program's work goes on in the live file.
    outro.Commit();
    outro.Close();
  }
  EXPECT_EQ(demo::QueryRows(loja, "SELECT COUNT(*) FROM SISTEMA_REGISTRO WHERE REGISTRO = 'EM USO'"), (Rows{{"1"}}));

  Tick("2024-05-15 10:01:00");
  EXPECT_EQ(RowState(9002), (Rows{{"sim", "2"}})) << Log("20240515");
  EXPECT_EQ(demo::QueryRows(loja, "SELECT COUNT(*) FROM SISTEMA_REGISTRO WHERE REGISTRO = 'EM USO'"), (Rows{{"0"}}));
  EXPECT_FALSE(fs::exists(pasta + "LOJA.old"));
  EXPECT_FALSE(fs::exists(dump));
}

}  // namespace
