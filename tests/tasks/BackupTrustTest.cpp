// The whole guard over a shop's backups on real parts: two backups made by the backup
// command, the newer one damaged on disk, then the idle ticks' drill, alerts and retention.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "backup/UnitBackup.Data.h"
#include "common/Clock.h"
#include "tasks/BackupAlertCheck.h"
#include "tasks/BackupAlertFixture.h"

namespace fs = std::filesystem;

namespace {

class BackupTrustTest : public BackupAlertFixture {
 protected:
  // A dated backup of the data database, as the day's row makes it; its archive's path.
  std::string MakeBackup() {
    TDataBackup backup(nullptr, &Session);
    EXPECT_TRUE(backup.ComandoExecutaBackup("", "", 1, 0, 0, "", 0, "", 1, false)) << Log();
    return backup.FAlvo;
  }
  std::string Drill(const std::string& archive) {
    EXPECT_EQ(TDataTarefa(nullptr, &Session).VerificaBackupPendente(), archive == Good) << Log();
    return Value("SELECT RESULTADO FROM SYSTEM_BACKUP_VERIFICACAO WHERE ARQUIVO = '" + archive + "'");
  }

  std::string Good;
};

TEST_F(BackupTrustTest, ADamagedArchiveFailsItsDrillIsMailedOnceAndTheLastGoodArchiveIsKept) {
  for (const auto& [name, value] : std::map<std::string, std::string>{{"MatrizBancoUnico", "1"},
                                                                      {"BackupGbak", "1"},
                                                                      {"BackupTpZip", "1"},
                                                                      {"BackupGbakExec", "/usr/bin/gbak"},
                                                                      // Without the protection, every archive would go.
                                                                      {"BackupRetencaoDiarios", "0"},
                                                                      {"BackupRetencaoSemanais", "0"},
                                                                      {"BackupRetencaoMensais", "0"}})
    Parameter(name, value);
  // Archives are named to the second: for each later backup the program's clock goes a
  // second further ahead of the real one, instead of the test waiting for it to pass.
  const TDateTime start = Now();
  const auto realStart = std::chrono::steady_clock::now();
  std::chrono::milliseconds ahead(0);
  ScopedClock clock([&] {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             realStart + ahead);
    return MillisecondsToDateTime(DateTimeToMilliseconds(start) + elapsed.count());
  });
  Begin();
  // Last month's archive, verified then: the first to go once backups are sound again.
  const std::string old = Documents.Path() + "Backup/2026/11/01/20261101220000.zip";
  fs::create_directories(fs::path(old).parent_path());
  WriteFileText(old, "last month");
  Backup(old, 60 * 24 * 40, "1");
  Good = MakeBackup();
  ASSERT_EQ(Drill(Good), "1");
  ahead += std::chrono::seconds(1);
  const std::string damaged = MakeBackup();
  ASSERT_NE(damaged, Good);
  {
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
    file.write("\0\0\0\0\0\0\0\0", 8);
  }

  EXPECT_EQ(Drill(damaged), "0");
  const std::string subject = "ALERTA de backup: a verificação do backup falhou - " + ComputerName() + " - " + Company;
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(Tick()) << Log();
  ASSERT_EQ(Server.Received(subject).size(), 1u) << Log();
  EXPECT_NE(SmtpServer::Field(Server.Received(subject).front(), "body").find(damaged), std::string::npos);
  EXPECT_EQ(Incident(kAlertaVerificacaoFalhou), "S/N");

  EXPECT_TRUE(TDataTarefa(nullptr, &Session).RetemBackups()) << Log();
  EXPECT_TRUE(fs::exists(Good)) << Log();
  EXPECT_TRUE(fs::exists(damaged));
  EXPECT_TRUE(fs::exists(old)) << "nothing is deleted while the newest drill failed";

  // The next backup verifies: the shop hears once that backups are sound, and only the
  // newest good archive is left under a rule that keeps nothing else.
  ahead += std::chrono::seconds(1);
  Good = MakeBackup();
  ASSERT_EQ(Drill(Good), "1");
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(Tick()) << Log();
  EXPECT_EQ(Server.Received("Backup normalizado: a verificação do backup falhou - " + ComputerName() + " - " + Company)
                .size(),
            1u);
  EXPECT_TRUE(TDataTarefa(nullptr, &Session).RetemBackups()) << Log();
  EXPECT_TRUE(fs::exists(Good));
  EXPECT_FALSE(fs::exists(damaged));
  EXPECT_FALSE(fs::exists(old));
}

}  // namespace
