// The daily logs never fill the disk: once a day the service compresses its own older
// logs and deletes those past the days kept, and leaves every other file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/ServiceRun.h"
#include "support/LocalTools.h"

namespace {

namespace fs = std::filesystem;

class ServiceLogRetentionTest : public ServiceRun {
 protected:
  std::string Pasta() const { return Tree.PastaPrograma + "Log/"; }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Pasta())) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(ServiceLogRetentionTest, OldLogsOfTheServiceAreCompressedThenDeletedAndNothingElseIsTouched) {
  fs::create_directories(Pasta());
  const std::string own = "TirselSvcBackup";
  for (const std::string& name :
       std::vector<std::string>{own + "20240414.log", own + "20240301.log.gz", own + "20240415.log",
                                own + "20240513.log", own + "20240514.log", "TirselTarefa20240101.log",
                                own + "20240101.txt", "notas.log", own + "2024041.log"})
    WriteFileText(Pasta() + name, "linha de " + name + "\r\n");
  fs::create_directories(Pasta() + own + "20240102.log");  // a folder of that name is no log

  ASSERT_TRUE(Run("2024-05-15 10:00:00").Succeeded());

  // 31 days and more are gone, 30 days are kept; yesterday's and today's stay plain.
  const std::set<std::string> expected = {own + "20240415.log.gz", own + "20240513.log.gz", own + "20240514.log",
                                          own + "20240515.log",     "TirselTarefa20240101.log", own + "20240101.txt",
                                          "notas.log",              own + "2024041.log",       own + "20240102.log"};
  EXPECT_EQ(Files(), expected);
  const ProcessResult gunzip = RunTool("gunzip", {"-c", Pasta() + own + "20240513.log.gz"});
  EXPECT_EQ(gunzip.StdOut, "linha de " + own + "20240513.log\r\n");
  EXPECT_EQ(fs::status(Pasta() + own + "20240513.log.gz").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string log = Log("20240515");
  EXPECT_NE(log.find("-Log removido = " + Pasta() + own + "20240414.log;"), std::string::npos) << log;
  EXPECT_NE(log.find("-Log compactado = " + Pasta() + own + "20240415.log.gz;"), std::string::npos);

  // The next day, with the days kept set to 2.
  Parametro("LogRetencaoDias", "2");
  ASSERT_TRUE(Run("2024-05-16 10:00:00").Succeeded());
  EXPECT_EQ(Files().count(own + "20240415.log.gz"), 0u) << "the setting is read";
  EXPECT_EQ(Files().count(own + "20240514.log.gz"), 1u);
}

}  // namespace
