#include "platform/ProcessRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

ProcessResult RunShell(const std::string& script, bool capture = false,
                       std::vector<std::pair<std::string, std::string>> environment = {}) {
  return RunProcess({"/bin/sh", {"-c", script}, std::move(environment), capture});
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A program of our own: an executable script in a temporary folder.
std::string WriteScript(const std::string& folder, const std::string& body) {
  const std::string path = folder + "script.sh";
  WriteFileText(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(ProcessRunnerTest, ReportsTheExitStatusOfRealPrograms) {
  struct Case {
    ProcessRequest request;
    int exitCode;
  };
  const Case cases[] = {
      {{"/bin/true", {}, {}, false}, 0},
      {{"/bin/false", {}, {}, false}, 1},
      {{"true", {}, {}, false}, 0},  // found in PATH
      {{"/bin/sh", {"-c", "exit 7"}, {}, false}, 7},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunProcess(c.request);
    EXPECT_TRUE(result.Started) << c.request.Program << ": " << result.Error;
    EXPECT_EQ(result.ExitCode, c.exitCode) << c.request.Program;
    EXPECT_EQ(result.Signal, 0) << c.request.Program;
    EXPECT_EQ(result.Succeeded(), c.exitCode == 0) << c.request.Program;
  }
}

TEST(ProcessRunnerTest, AProgramThatCannotRunIsNotStartedAndSaysSoAtOnce) {
  TempFolder temp;
  const std::string notExecutable = temp.Path() + "data.txt";
  WriteFileText(notExecutable, "#!/bin/sh\nexit 0\n");
  const std::string noShebang = temp.Path() + "noshebang";
  WriteFileText(noShebang, "exit 0\n");
  fs::permissions(noShebang, fs::perms::owner_all);

  for (const std::string& program : {std::string("/nonexistent/tirsel-missing"), std::string("tirsel-missing-program"),
                                     notExecutable, noShebang, temp.Path(), std::string()}) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = RunProcess({program, {}, {}, false});
    EXPECT_FALSE(result.Started) << program;
    EXPECT_FALSE(result.Error.empty()) << program;
    EXPECT_FALSE(result.Succeeded()) << program;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << program;
  }
  EXPECT_FALSE(ExecAndWait("/nonexistent/tirsel-missing", {}));
  // Started is all ExecAndWait reports: a failing program did start.
  EXPECT_TRUE(ExecAndWait("/bin/false", {}, 1));
}

TEST(ProcessRunnerTest, ReportsTheSignalApartFromTheExitCode) {
  const ProcessResult result = RunShell("echo dying >&2; kill -TERM $$");
  EXPECT_TRUE(result.Started);
  EXPECT_EQ(result.Signal, SIGTERM);
  EXPECT_EQ(result.ExitCode, -1);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_EQ(result.StdErrTail, "dying\n");
}

TEST(ProcessRunnerTest, DrainsAChattyChildAndKeepsTheTailOfBothStreams) {
  // 8 MiB to stderr before stdout is touched, then 8 MiB to stdout: a runner reading one
  // pipe at a time blocks the child on the other pipe forever.
  const ProcessResult result = RunShell(
      "head -c 8388608 /dev/zero | tr '\\0' e >&2; head -c 8388608 /dev/zero | tr '\\0' o;"
      " printf 'the end' >&2",
      true);
  ASSERT_TRUE(result.Succeeded()) << result.Error;
  EXPECT_EQ(result.StdOut.size(), 8388608u);
  EXPECT_EQ(result.StdOut.find_first_not_of('o'), std::string::npos);
  ASSERT_EQ(result.StdErrTail.size(), ProcessResult::StdErrTailSize);
  EXPECT_EQ(result.StdErrTail, std::string(ProcessResult::StdErrTailSize - 7, 'e') + "the end");
  EXPECT_EQ(result.StdOutTail, std::string(ProcessResult::StdErrTailSize, 'o'));

  // Without capture stdout is still drained, just not kept, but for its tail.
  const ProcessResult dropped = RunShell("head -c 4194304 /dev/zero; echo done >&2; printf 'out end'");
  EXPECT_TRUE(dropped.Succeeded());
  EXPECT_TRUE(dropped.StdOut.empty());
  EXPECT_EQ(dropped.StdErrTail, "done\n");
  EXPECT_EQ(dropped.StdOutTail, std::string(ProcessResult::StdErrTailSize - 7, '\0') + "out end");
}

TEST(ProcessRunnerTest, ExtraEnvironmentReachesOnlyTheChild) {
  ASSERT_EQ(std::getenv("ISC_PASSWORD"), nullptr);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const ProcessResult result = RunShell("printf '%s|%s|%s' \"$ISC_USER\" \"$ISC_PASSWORD\" \"$HOME\"", true,
                                        {{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", "s3 cr'et"}});
  EXPECT_EQ(result.StdOut, std::string("SYSDBA|s3 cr'et|") + home);
  EXPECT_EQ(std::getenv("ISC_PASSWORD"), nullptr);

  const ProcessResult replaced = RunShell("printf '%s' \"$HOME\"", true, {{"HOME", "/elsewhere"}});
  EXPECT_EQ(replaced.StdOut, "/elsewhere");
}

TEST(ProcessRunnerTest, RunsInTheProgramsFolderAndInItsOwnProcessGroup) {
  TempFolder temp;
  // Field 5 of /proc/<pid>/stat is the process group.
  const std::string script = WriteScript(temp.Path(), "pwd -P; echo $$; cut -d' ' -f5 /proc/$$/stat\n");
  const ProcessResult result = RunProcess({script, {}, {}, true});
  ASSERT_TRUE(result.Succeeded()) << result.Error << result.StdErrTail;

  std::istringstream lines(result.StdOut);
  std::string folder;
  pid_t pid = 0, group = 0;
  lines >> folder >> pid >> group;
  EXPECT_EQ(fs::path(folder), fs::canonical(temp.Path()));
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, getpgrp());

  // A relative program path is taken from our folder, not from the child's new one.
  const fs::path before = fs::current_path();
  fs::current_path(temp.Path());
  const ProcessResult relative = RunProcess({"./script.sh", {}, {}, true});
  fs::current_path(before);
  EXPECT_TRUE(relative.Succeeded()) << relative.Error;
}

TEST(ProcessRunnerTest, LeaksNoDescriptorsAndLeavesNoZombies) {
  // Opened without O_CLOEXEC, as a library might: the child must not inherit it.
  const int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  const std::size_t before = OpenDescriptors();

  const ProcessResult result = RunShell("ls /proc/$$/fd | tr '\\n' ' '; read line; echo \"[$line]\"", true);
  EXPECT_EQ(result.StdOut, "0 1 2 []\n");  // stdin is /dev/null: read ends at once
  EXPECT_TRUE(RunProcess({"/bin/false", {}, {}, false}).Started);
  EXPECT_FALSE(RunProcess({"/nonexistent/tirsel-missing", {}, {}, false}).Started);

  EXPECT_EQ(OpenDescriptors(), before);
  // errno is read at once: the assertion machinery may change it.
  const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
  const int reapError = errno;
  EXPECT_EQ(reaped, -1);
  EXPECT_EQ(reapError, ECHILD);
  close(stray);
}

// What the service inherited from whoever started it (a service manager's socket, a
// parent's pipe) must not reach its children either: the test above, run again in a
// process that inherits descriptors 7 and 9, still sees only 0, 1 and 2 in its child.
TEST(ProcessRunnerTest, DescriptorsThisProcessInheritedReachNoChild) {
  const std::string command = "exec 7</dev/null 9>/dev/null; exec /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=ProcessRunnerTest.LeaksNoDescriptorsAndLeavesNoZombies"
                              " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(ProcessRunnerTest, ReturnsWhenTheChildEndsThoughAGrandchildHoldsItsPipes) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = RunShell("sleep 30 & echo $$", true);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The sleeper stayed in the child's own group, so the group ends it.
  const pid_t group = std::atoi(result.StdOut.c_str());
  ASSERT_GT(group, 1);
  EXPECT_EQ(kill(-group, SIGTERM), 0);
}

// A long child must not look hung: the caller hears from it at the interval asked.
TEST(ProcessRunnerTest, ProgressIsCalledWhileTheChildRunsAndNotAfter) {
  ProcessRequest request{"/bin/sh", {"-c", "sleep 1"}, {}};
  int calls = 0;
  request.Progress = [&calls] { ++calls; };
  request.ProgressEveryMs = 100;
  EXPECT_TRUE(RunProcess(request).Succeeded());
  EXPECT_GE(calls, 5);
  EXPECT_LE(calls, 11);
}

// 'Z' for a zombie, 0 when the process is gone.
char ProcessState(pid_t pid) {
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

TEST(ProcessRunnerTest, TheChildDiesWhenItsParentIsKilled) {
  TempFolder temp;
  const std::string pidFile = temp.Path() + "child.pid";
  // A service of its own: it runs a long child and waits for it, as a tick waits for gbak.
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    RunShell("echo $$ > '" + pidFile + ".new'; mv '" + pidFile + ".new' '" + pidFile + "'; exec sleep 60");
    _exit(0);
  }
  pid_t child = 0;
  for (int i = 0; i < 1000 && child == 0; ++i) {
    if (fs::exists(pidFile)) child = std::atoi(ReadFileText(pidFile).c_str());
    else usleep(10000);
  }
  ASSERT_GT(child, 1);
  // The setting must hold across the exec.
  const std::string comm = "/proc/" + std::to_string(child) + "/comm";
  for (int i = 0; i < 1000 && ReadFileText(comm) != "sleep\n"; ++i) usleep(10000);
  ASSERT_EQ(ReadFileText(comm), "sleep\n");

  ASSERT_EQ(kill(parent, SIGKILL), 0);
  ASSERT_EQ(waitpid(parent, nullptr, 0), parent);
  char state = ProcessState(child);
  for (int i = 0; i < 500 && state != 0 && state != 'Z'; ++i) {
    usleep(10000);
    state = ProcessState(child);
  }
  EXPECT_TRUE(state == 0 || state == 'Z') << "the child outlived its parent: state " << state;
  if (state != 0 && state != 'Z') kill(child, SIGKILL);
}

extern "C" void CountAlarm(int) {}

TEST(ProcessRunnerTest, SignalsInterruptingTheWaitDoNotDisturbIt) {
  struct sigaction action {}, old {};
  action.sa_handler = CountAlarm;  // no SA_RESTART: every blocking call sees EINTR
  sigaction(SIGALRM, &action, &old);
  itimerval every{{0, 2000}, {0, 2000}}, stop{};
  setitimer(ITIMER_REAL, &every, nullptr);

  // Less than a pipe holds, so a runner that gives up at the first EINTR fails here
  // rather than blocking the child.
  const ProcessResult result = RunShell("sleep 0.3; head -c 60000 /dev/zero; echo late >&2; exit 3", true);

  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_TRUE(result.Started);
  EXPECT_EQ(result.ExitCode, 3);
  EXPECT_EQ(result.StdOut.size(), 60000u);
  EXPECT_EQ(result.StdErrTail, "late\n");
}

// The caller's reader of stdout: what it read, and how many reads it took.
struct PipeReader {
  std::string Text;
  std::size_t Limit = std::string::npos;  // stop reading after this many bytes
  void operator()(int fd) {
    char buffer[65536];
    while (Text.size() < Limit) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      Text.append(buffer, static_cast<std::size_t>(n));
    }
  }
};

TEST(ProcessRunnerTest, ACallersReaderGetsStdoutWhileStderrIsStillDrained) {
  // More than a pipe holds on both streams, stderr first: the child finishes only if
  // stderr is emptied while the reader takes stdout.
  std::string expected;
  for (int i = 1; i <= 300000; ++i) expected.append(std::to_string(i)).append("\n");
  PipeReader reader;
  ProcessRequest request;
  request.Program = "/bin/sh";
  request.Arguments = {"-c", "head -c 300000 /dev/zero | tr '\\0' e >&2; seq 1 300000; echo end >&2"};
  request.ReadStdOut = [&reader](int fd) { reader(fd); };
  const std::size_t descriptors = OpenDescriptors();
  const ProcessResult result = RunProcess(request);
  EXPECT_TRUE(result.Succeeded()) << result.Error << result.StdErrTail;
  EXPECT_TRUE(reader.Text == expected) << reader.Text.size() << " bytes read of " << expected.size();
  EXPECT_EQ(result.StdOutTail, "");
  EXPECT_EQ(result.StdErrTail.substr(result.StdErrTail.size() - 5), "eend\n");
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(ProcessRunnerTest, AReaderThatStopsEndsAChildStillWriting) {
  PipeReader reader;
  reader.Limit = 10;
  ProcessRequest request;
  request.Program = "/usr/bin/yes";
  request.ReadStdOut = [&reader](int fd) { reader(fd); };
  const ProcessResult result = RunProcess(request);
  EXPECT_TRUE(result.Started) << result.Error;
  EXPECT_EQ(result.Signal, SIGPIPE);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_GE(reader.Text.size(), 10u);
}

}  // namespace
