// One tick on demand (-ONCE): its exit status tells an operator or a script whether the
// tick did its work, and its last error line says why it could not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ServiceRun.h"
#include "common/UniqueFd.h"
#include "support/SilentServer.h"

namespace {

class ServiceOnceTest : public ServiceRun {
 protected:
  // The last error line the tick itself wrote, just before its exit line.
  std::string TickError() const {
    const std::string log = Log("20240515");
    const std::size_t end = log.rfind("TirselBackup.TimerExecucaoTimer;");
    const std::size_t error = log.rfind("-Erro = ", end);
    if (end == std::string::npos || error == std::string::npos) return {};
    return log.substr(error, log.find('\n', error) - error);
  }
  // The line before "Log: ...", which must be the last line of the output.
  static std::string Summary(const ProcessResult& run) {
    const std::size_t log = run.StdOut.rfind("\nLog: ");
    if (log == std::string::npos) return "<no Log: line> " + run.StdOut;
    const std::size_t previous = log == 0 ? std::string::npos : run.StdOut.rfind('\n', log - 1);
    const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
    return run.StdOut.substr(start, log - start);
  }
};

TEST_F(ServiceOnceTest, AGoodTickSaysOkBeforeTheLogsPath) {
  const ProcessResult run = Run("2024-05-15 09:00:00");
  ASSERT_EQ(run.ExitCode, 0) << run.StdErrTail;
  EXPECT_EQ(Summary(run), "TirselSvcBackup -ONCE: OK");
  EXPECT_NE(run.StdOut.find("\nLog: " + Tree.PastaPrograma + "Log/TirselSvcBackup20240515.log\n"), std::string::npos)
      << run.StdOut;
}

TEST_F(ServiceOnceTest, ATickThatCannotReachTheDatabaseExitsWithFailureAndNamesTheCause) {
  struct Case {
    const char* Name;
    std::function<void()> Fault;
    const char* Cause;
  };
  UniqueFd holder;
  const std::vector<Case> cases = {
      // Another engine instance holds the file, as a second program using it would.
      {"locked",
       [&] {
         holder = UniqueFd(::open(Tree.Dados().c_str(), O_RDWR | O_CLOEXEC));
         ASSERT_EQ(::flock(holder.Get(), LOCK_EX), 0);
       },
       "Database already opened with engine instance"},
      {"missing", [&] { std::filesystem::remove(Tree.Dados()); }, "No such file or directory"},
      {"unreachable",
       [&] {
         WriteFileText(Tree.PastaPrograma + "Config.ini",
                       "[DADOS]\nDatabase=" + Tree.Dados() + "\nProtocol=TCPIP\nServer=127.0.0.1\nPort=1\n");
       },
       "127.0.0.1"},
  };
  Tick("2024-05-15 09:00:00");
  for (const Case& c : cases) {
    c.Fault();
    const ProcessResult run = Run("2024-05-15 10:00:00");
    EXPECT_EQ(run.ExitCode, 1) << c.Name;
    EXPECT_NE(TickError().find(c.Cause), std::string::npos) << c.Name << ": " << TickError();
    // The summary carries the same line's text, so an operator need not open the log.
    const std::string error = TickError();
    EXPECT_EQ(Summary(run), "TirselSvcBackup -ONCE: FALHA (" + error.substr(8, error.find_last_not_of("\r;") - 7) + ")")
        << c.Name;
    holder = UniqueFd();
  }
}

// A server that accepts and never answers costs the tick one bounded wait (the default
// time-out, as Config.ini names none), not one wait per statement.
TEST_F(ServiceOnceTest, ASilentServerFailsTheTickAfterOneBoundedAttempt) {
  SilentServer server;
  ASSERT_NE(server.Port(), 0);
  WriteFileText(Tree.PastaPrograma + "Config.ini", "[DADOS]\nDatabase=" + Tree.Dados() +
                                                       "\nProtocol=TCPIP\nServer=127.0.0.1\nPort=" +
                                                       std::to_string(server.Port()) + "\n");
  const ProcessResult run = Run("2024-05-15 10:00:00");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(server.TakeConnections(), 1);
  EXPECT_NE(TickError().find("Banco de dados inacessível"), std::string::npos) << TickError();
}

}  // namespace
