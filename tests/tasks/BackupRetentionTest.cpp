// The retention on a real folder tree: what the pass deletes, what it never touches, and
// the good backup it anchors on, read from the verification rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tasks/BackupAlertFixture.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

class BackupRetentionTest : public BackupAlertFixture {
 protected:
  std::string Root() const { return Documents.Path() + "Backup/"; }

  // Creates the file (and its folders) under the backup folder.
  void File(const std::string& relative) const {
    fs::create_directories(fs::path(Root() + relative).parent_path());
    WriteFileText(Root() + relative, relative);
  }
  // A dated archive "yyyyMMddhhmmss" in its day folder; its path under the backup folder.
  static std::string Dated(const std::string& name) {
    return name.substr(0, 4) + "/" + name.substr(4, 2) + "/" + name.substr(6, 2) + "/" + name + ".zip";
  }
  // Every file and folder under the backup folder, relative and sorted.
  Strings Tree() const {
    Strings entries;
    for (const auto& entry : fs::recursive_directory_iterator(Root()))
      entries.push_back(fs::relative(entry.path(), Root()).string() + (entry.is_directory() ? "/" : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  // A backup of the dated archive, recorded `ago` minutes ago, with its verification.
  void Recorded(const std::string& name, int ago, const std::string& resultado, int computer = -1) {
    Backup(Root() + Dated(name), ago, resultado, "", computer);
  }
  // The archive of Nov <day>, 2026, at 22:00.
  static std::string Day(int day) { return std::string("2026110").append(std::to_string(day)).append("220000"); }
  bool Retain() {
    Session.SessionStop();
    EXPECT_TRUE(Session.SessionStart());
    return TDataTarefa(nullptr, &Session).RetemBackups();
  }
};

TEST_F(BackupRetentionTest, DeletesOnlyTheServicesOwnArchivesThatNoRuleKeeps) {
  Parameter("BackupRetencaoDiarios", "2");
  Parameter("BackupRetencaoSemanais", "1");
  Parameter("BackupRetencaoMensais", "2");
  Begin();
  const Strings names = {"20251231220000", "20260930220000", "20261001220000", "20261110220000", "20261120220000",
                         "20261201080000", "20261201220000", "20261203220000", "20261204220000"};
  for (const std::string& name : names) File(Dated(name));
  File("2025/12/31/20251231220000.z01");  // a split set: its volumes go with it
  File("2025/12/31/20251231220000.z02");
  File("2026/10/01/20261001220000/DADOS.FBK");  // a dump folder left by a crashed run
  File("2026/11/10/notas.txt");                 // the user's own files
  File("2026/11/10/20261399220000.zip");        // no moment: not an archive of ours
  File("Semana/Terça.zip");                     // the weekday archives keep their own rule
  File("Semana/Terça.old");
  File("20250101000000.zip");            // outside the dated tree
  File("2026/12/1/20261201230000.zip");  // not a day folder
  Recorded("20261120220000", 60 * 24 * 14, "1");
  Recorded("20261203220000", 60 * 24, "1");  // the newest good backup: it and all after it stay
  Recorded("20261204220000", 10, "NULL");

  ASSERT_TRUE(Retain()) << Log();

  // Kept: the newest good one and after it, the last 2 days, the last week, the last 2
  // months (Dec 4 and Nov 20); deleted: the rest, with the folders they leave empty.
  EXPECT_EQ(Tree(), (Strings{"20250101000000.zip",
                             "2026/",
                             "2026/10/",
                             "2026/10/01/",
                             "2026/10/01/20261001220000/",
                             "2026/10/01/20261001220000/DADOS.FBK",
                             "2026/11/",
                             "2026/11/10/",
                             "2026/11/10/20261399220000.zip",
                             "2026/11/10/notas.txt",
                             "2026/11/20/",
                             "2026/11/20/20261120220000.zip",
                             "2026/12/",
                             "2026/12/03/",
                             "2026/12/03/20261203220000.zip",
                             "2026/12/04/",
                             "2026/12/04/20261204220000.zip",
                             "2026/12/1/",
                             "2026/12/1/20261201230000.zip",
                             "Semana/",
                             "Semana/Terça.old",
                             "Semana/Terça.zip"}));
  const std::string log = Log();
  for (const char* deleted :
       {"2025/12/31/20251231220000.zip", "2025/12/31/20251231220000.z01", "2025/12/31/20251231220000.z02",
        "2026/09/30/20260930220000.zip", "2026/10/01/20261001220000.zip", "2026/11/10/20261110220000.zip",
        "2026/12/01/20261201080000.zip", "2026/12/01/20261201220000.zip"})
    EXPECT_NE(log.find(std::string("-Backup apagado pela retenção = ") + Root() + deleted + ";"), std::string::npos)
        << deleted;
  EXPECT_NE(log.find(std::string("-Pasta vazia removida = ") + Root() + "2025;"), std::string::npos) << log;
  EXPECT_NE(log.find("-Backups apagados = 6;"), std::string::npos);
  // The records stay: the product's rows are not the retention's.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SYSTEM_BACKUP"), "3");
}

// Which backup the pass anchors on, and when it deletes nothing at all. The tree: one
// archive a day on Nov 1, 2 and 3; the rules keep only the newest day.
TEST_F(BackupRetentionTest, AnchorsOnTheNewestGoodBackupAndStopsAfterAFailedVerification) {
  Parameter("BackupRetencaoDiarios", "1");
  Parameter("BackupRetencaoSemanais", "0");
  Parameter("BackupRetencaoMensais", "0");
  Begin();
  const struct {
    const char* Name;
    const char* Verificar;
    Strings Results;  // of Nov 1, 2, 3: "1", "0", "2", "NULL", or "-" for no row
    bool OtherComputer;
    Strings Kept;
    const char* Line;  // a line the pass must write
  } cases[] = {
      {"verified Nov 2", "1", {"1", "1", "NULL"}, false, {"02", "03"}, "-Backups apagados = 1;"},
      {"newest verification failed",
       "1",
       {"1", "1", "0"},
       false,
       {"01", "02", "03"},
       "-Retenção suspensa: a verificação do backup mais recente falhou = "},
      {"newest finished verification failed",
       "1",
       {"1", "0", "NULL"},
       false,
       {"01", "02", "03"},
       "-Retenção suspensa: a verificação do backup mais recente falhou = "},
      {"could not be verified is no failure", "1", {"NULL", "1", "2"}, false, {"02", "03"}, "-Backups apagados = 1;"},
      {"none verified",
       "1",
       {"NULL", "NULL", "NULL"},
       false,
       {"01", "02", "03"},
       "-Retenção suspensa: nenhum backup verificado;"},
      {"another computer's verification",
       "1",
       {"1", "1", "1"},
       true,
       {"01", "02", "03"},
       "-Retenção suspensa: nenhum backup verificado;"},
      {"drill off: the newest recorded", "0", {"1", "0", "-"}, false, {"02", "03"}, "-Backups apagados = 1;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Sql("DELETE FROM SYSTEM_BACKUP_VERIFICACAO");
    Sql("DELETE FROM SYSTEM_BACKUP");
    Parameter("BackupVerificar", c.Verificar);
    fs::remove_all(Root());
    for (int day = 1; day <= 3; ++day) {
      const std::string name = Day(day);
      File(Dated(name));
      if (c.Results[day - 1] != "-")
        Recorded(name, (4 - day) * 60 * 24, c.Results[day - 1], c.OtherComputer ? Computer + 100 : -1);
    }
    const std::size_t mark = Log().size();
    ASSERT_TRUE(Retain()) << Log();
    Strings kept;
    for (int day = 1; day <= 3; ++day)
      if (fs::exists(Root() + Dated(Day(day)))) kept.push_back(Day(day).substr(6, 2));
    EXPECT_EQ(kept, c.Kept);
    EXPECT_NE(Log().find(c.Line, mark), std::string::npos) << Log().substr(mark);
  }
}

// With a database per company the archives lie under the company's folder, and that is
// the tree pruned; the shared one beside it belongs to another database.
TEST_F(BackupRetentionTest, WithADatabasePerCompanyPrunesTheCompanysFolder) {
  Parameter("MatrizBancoUnico", "0");
  Parameter("BackupRetencaoDiarios", "1");
  Parameter("BackupRetencaoSemanais", "0");
  Parameter("BackupRetencaoMensais", "0");
  Begin();
  const std::string company = Documents.Path() + Company + "/Backup/";
  for (const std::string& root : {company, Root()})
    for (const char* name : {"20261101220000", "20261102220000"}) {
      fs::create_directories(root + Dated(name).substr(0, 11));
      WriteFileText(root + Dated(name), name);
    }
  Backup(company + Dated("20261102220000"), 60, "1");
  ASSERT_TRUE(Retain()) << Log();
  EXPECT_FALSE(fs::exists(company + Dated("20261101220000"))) << Log();
  EXPECT_TRUE(fs::exists(company + Dated("20261102220000")));
  EXPECT_TRUE(fs::exists(Root() + Dated("20261101220000")));
}

}  // namespace
