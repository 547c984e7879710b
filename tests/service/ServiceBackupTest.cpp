// The service's main job end to end: the real binary on a fresh install tree generates
// the daily row and runs it, and the archive it writes restores into the same data.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ServiceRun.h"
#include "support/LocalTools.h"

namespace {

namespace fs = std::filesystem;


// Adds where the weekly archives land and a way to restore one, so the archive's contents can be
// compared with the live database.
class ServiceBackupTest : public ServiceRun {
 protected:
  // Archives are named by weekday under Backup/Semana, so the same weekday a week later reuses the
  // name.
  std::string Semana() const { return Documents() + "Backup/Semana/"; }

  // Restores the archive's DADOS.FBK with gbak into a new database and returns its path.
  std::string Restore(const std::string& archive) {
    const std::string folder = Temp.Path() + "restaurado/";
    fs::create_directories(folder);
    // -o and -q keep unzip from prompting or printing while it runs unattended.
    ProcessResult unzip = RunTool("unzip", {"-o", "-q", archive, "-d", folder});
    EXPECT_TRUE(unzip.Succeeded()) << unzip.StdErrTail;
    // Failures are recorded with EXPECT rather than ASSERT, so the path is still returned and the
    // row comparison that follows fails as well.
    ProcessResult gbak = RunTool("gbak", {"-r", folder + "DADOS.FBK", folder + "DADOS.FDB"});
    EXPECT_TRUE(gbak.Succeeded()) << gbak.StdErrTail;
    return folder + "DADOS.FDB";
  }
};

TEST_F(ServiceBackupTest, AFreshInstallMakesTheDailyBackupAndItRestoresToTheSameRows) {
  const ProcessResult run = Run("2024-05-15 10:00:00");  // a Wednesday
  ASSERT_TRUE(run.Succeeded()) << run.StdErrTail;

  // Quarta is the weekday of the faked clock and gives the archive its name.
  const std::string archive = Semana() + "Quarta.zip";
  ASSERT_TRUE(fs::exists(archive)) << Log("20240515");
  // The run's one line for the journal names the archive and its size.
  EXPECT_NE(run.StdErrTail.find("TirselSvcBackup: OK cmdBackupExecutar agendamento "), std::string::npos)
      << run.StdErrTail;
  // The archive path sits between ": " and " (" in the journal line, just before its size.
  EXPECT_NE(run.StdErrTail.find(": " + archive + " ("), std::string::npos) << run.StdErrTail;
  EXPECT_EQ(Query("SELECT PATH, CHECK_BASE FROM SYSTEM_BACKUP"), (Rows{{archive, "1"}}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO WHERE TIPO = 'tagDiario' AND EXECUCAO IS NOT NULL"),
            (Rows{{"1"}}));
  // Only the owner may read and write the archive, mode 0600.
  EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(Semana() + "Quarta")) << "the dump folder is gone";

  // Restoring and comparing rows proves the archive holds the data, not just that a file was
  // written.
  const std::string restored = Restore(archive);
  ExpectSameStableRows(restored);
  const std::string log = Log("20240515");
  EXPECT_NE(log.find("DataBackup.ComandoExecutaBackup = Sim;"), std::string::npos);
  EXPECT_NE(log.find("DataTarefa.ExecutaAgendamentoBackup = Sim;"), std::string::npos);
  EXPECT_NE(log.find("TirselBackup.ExecutaTarefa = OK;"), std::string::npos);
}

TEST_F(ServiceBackupTest, NextWeeksRunKeepsLastWeeksArchiveAsOld) {
  Tick("2024-05-15 10:00:00");
  const std::string first = ReadFileText(Semana() + "Quarta.zip");
  ASSERT_FALSE(first.empty());
  // On the same weekday a week later, the earlier archive is kept byte for byte as Quarta.old and
  // a second SYSTEM_BACKUP row is written.
  Tick("2024-05-22 10:00:00");
  EXPECT_EQ(ReadFileText(Semana() + "Quarta.old"), first);
  EXPECT_TRUE(fs::exists(Semana() + "Quarta.zip"));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM SYSTEM_BACKUP"), (Rows{{"2"}}));
}

TEST_F(ServiceBackupTest, AFailingDumpLeavesThePreviousArchiveAndTheRowPendingWithOneMoreAttempt) {
  Tick("2024-05-15 10:00:00");
  const std::string first = ReadFileText(Semana() + "Quarta.zip");
  // With the dump program set to /bin/false, the dump fails before the archive is touched. No .old
  // is made and the earlier zip stays as it was.
  Parametro("BackupGbakExec", "/bin/false");
  const ProcessResult failed = Run("2024-05-22 10:00:00");
  EXPECT_NE(failed.StdErrTail.find("TirselSvcBackup: FALHA cmdBackupExecutar agendamento "), std::string::npos)
      << failed.StdErrTail;
  EXPECT_NE(failed.StdErrTail.find(": Não foi possível gerar o backup dos dados. "), std::string::npos)
      << failed.StdErrTail;
  EXPECT_EQ(ReadFileText(Semana() + "Quarta.zip"), first);
  EXPECT_FALSE(fs::exists(Semana() + "Quarta.old"));
  EXPECT_FALSE(fs::exists(Semana() + "Quarta")) << "no empty dump folder is left";
  EXPECT_EQ(Query("SELECT COUNT(*) FROM SYSTEM_BACKUP"), (Rows{{"1"}}));
  // The day's row stays unexecuted with TENTATIVAS at 1, so a later tick may try it again.
  EXPECT_EQ(Query("SELECT EXECUCAO IS NULL, TENTATIVAS FROM VIEW_GRID_AGENDAMENTO "
                  "WHERE TIPO = 'tagDiario' AND CAST(AGENDAMENTO AS DATE) = '2024-05-22'"),
            (Rows{{"TRUE", "1"}}));
}

}  // namespace
