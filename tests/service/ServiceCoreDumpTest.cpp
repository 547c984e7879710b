#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "support/ServiceRun.h"

namespace {

using ServiceCoreDump = ServiceRun;

// The soft and hard limits of the process's core file size, as /proc shows them.
std::string CoreLimits(pid_t pid) {
  const std::string label = "Max core file size";
  const std::string limits = ReadFileText("/proc/" + std::to_string(pid) + "/limits");
  const std::size_t at = limits.find(label);
  if (at == std::string::npos) return {};
  std::istringstream fields(limits.substr(at + label.size(), limits.find('\n', at) - at - label.size()));
  std::string soft, hard;
  fields >> soft >> hard;
  return soft + " " + hard;
}

// The core dump of the running service would hold the database password.
TEST_F(ServiceCoreDump, TheRunningServiceAllowsItselfNoCoreFile) {
  // The service inherits a limit that allows core files.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
  if (before.rlim_max == 0) GTEST_SKIP() << "core files are not allowed here at all";
  const rlimit allowing{before.rlim_max, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &allowing), 0);
  const pid_t pid = Start("@2024-05-15 10:00:00 x1", "-FOREGROUND");
  setrlimit(RLIMIT_CORE, &before);
  ASSERT_GT(pid, 0);
  const bool started = WaitForLog("20240515", "TirselBackup.ServiceStart");
  const std::string limits = CoreLimits(pid);
  kill(pid, SIGTERM);
  EXPECT_NE(WaitForExit(pid), -1);
  ASSERT_TRUE(started) << Log("20240515");
  EXPECT_EQ(limits, "0 0");
}

}  // namespace
