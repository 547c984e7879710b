/*
 * Exercises the process lookups against real processes. ExecutavelEstaAberto matches on the file
 * name alone, ignoring folder, letter case and a trailing .exe. EncerraExecutavel sends SIGTERM to
 * each match and returns how many it signalled. ServiceStop aimed at another computer only writes
 * a line to the day's log.
 */
#include "platform/ProcessList.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/Clock.h"
#include "runtime/Log.h"
#include "support/ProgramFolder.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

TEST(ExecutavelEstaAbertoTest, FindsRunningProgramsByFileNameInAnyCase) {
  // The test binary's own file name, read from /proc, is a name that is surely running.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  std::string lower = self;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string upper = self;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });

  EXPECT_TRUE(ExecutavelEstaAberto(self));
  EXPECT_TRUE(ExecutavelEstaAberto(upper));
  EXPECT_TRUE(ExecutavelEstaAberto(lower + ".exe"));
  EXPECT_TRUE(ExecutavelEstaAberto("/some/other/folder/" + self));
  // One character short must not match, so the name is compared whole, not as a prefix.
  EXPECT_FALSE(ExecutavelEstaAberto(self.substr(0, self.size() - 1)));
  EXPECT_FALSE(ExecutavelEstaAberto("TirselNotRunning.exe"));
  EXPECT_FALSE(ExecutavelEstaAberto(""));
}

// The name is this run's own: every process of that name on the machine is signalled.
TEST(EncerraExecutavelTest, AsksEveryProcessOfThatFileNameToEnd) {
  TempFolder folder;
  const std::string name = "TirselParar" + std::to_string(::getpid());
  const std::string program = folder.Path() + name;
  std::filesystem::copy_file("/bin/sleep", program);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
  pid_t pids[2] = {0, 0};
  // posix_spawn returns once the child has run its exec.
  for (pid_t& pid : pids) ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

  // Two children were spawned, so two is returned; the upper-case .EXE suffix still matches.
  EXPECT_EQ(EncerraExecutavel(name + ".EXE"), 2);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Death by SIGTERM shows the children were signalled rather than left to finish their 60
    // seconds.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  }
  EXPECT_FALSE(ExecutavelEstaAberto(name));
  // With no process left under that name, a second call signals nothing and returns 0.
  EXPECT_EQ(EncerraExecutavel(name), 0);
}

TEST(ServiceStopTest, DoesNothingForAnotherComputerButLogIt) {
  ProgramFolder program;
  ServiceStop("OUTRO-PC", "TirselBackup");
  // The log is the file ArquivoLog gives for now. The refusal must appear there as one entry
  // ending in CRLF.
  const std::string log = ReadFileText(ArquivoLog(Now()));
  EXPECT_NE(log.find(": -Não é possível parar o serviço TirselBackup no computador OUTRO-PC;\r\n"), std::string::npos)
      << log;
}

}  // namespace
