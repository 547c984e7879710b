#include "platform/ProcessList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/Clock.h"
#include "runtime/Log.h"
#include "support/ProgramFolder.h"

namespace {

TEST(ExecutavelEstaAbertoTest, FindsRunningProgramsByFileNameInAnyCase) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  std::string lower = self;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string upper = self;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });

  EXPECT_TRUE(ExecutavelEstaAberto(self));
  EXPECT_TRUE(ExecutavelEstaAberto(upper));
  EXPECT_TRUE(ExecutavelEstaAberto(lower + ".exe"));
  EXPECT_TRUE(ExecutavelEstaAberto("/some/other/folder/" + self));
  EXPECT_FALSE(ExecutavelEstaAberto(self.substr(0, self.size() - 1)));
  EXPECT_FALSE(ExecutavelEstaAberto("TirselNotRunning.exe"));
  EXPECT_FALSE(ExecutavelEstaAberto(""));
}

TEST(ServiceStopTest, DoesNothingForAnotherComputerButLogIt) {
  ProgramFolder program;
  ServiceStop("OUTRO-PC", "TirselBackup");
  const std::string log = ReadFileText(ArquivoLog(Now()));
  EXPECT_NE(log.find(": -Não é possível parar o serviço TirselBackup no computador OUTRO-PC;\r\n"), std::string::npos)
      << log;
}

}  // namespace
