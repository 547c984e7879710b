// The service's loop on the real binary: ticks one interval apart, and stop and pause
// requests that wait for a running tick to end. The clock runs 30 times faster, so a
// 60-second interval passes in two.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "support/ServiceRun.h"
#include "support/NotifyListener.h"

namespace {

// The log file's date part, matching FastClock's start day, so Log(Day) reads
// TirselSvcBackup20240515.log.
const std::string Day = "20240515";
// faketime's "@" form starts the clock at this moment and lets it run; "x30" makes it 30 times
// faster.
const std::string FastClock = "@2024-05-15 10:00:00 x30";

// Counts non-overlapping matches by resuming after each one; "aaaa" holds "aa" twice.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++count;
  return count;
}

class ServiceLoopTest : public ServiceRun {};

// What "systemctl status" shows between ticks: the last backup's result, not only the
// last tick's moment.
TEST_F(ServiceLoopTest, TheStatusLineNamesTheLastBackup) {
  NotifyListener systemd(Temp.Path() + "notify");
  ASSERT_TRUE(systemd.Bound());
  const pid_t pid = Start(FastClock, "-FOREGROUND");
  std::string status;
  // Keeps only the latest message, so after the loop status holds the first one naming the last
  // backup, or the last message received once 90 real seconds have passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (status.find("último backup: ") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    status = systemd.Receive();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  EXPECT_NE(status.find("último backup: 15/05/2024 10:0"), std::string::npos) << status;
  EXPECT_NE(status.find(" OK cmdBackupExecutar Quarta.zip"), std::string::npos) << status;
}

TEST_F(ServiceLoopTest, TicksEveryIntervalInTheForegroundUntilStopped) {
  // With generation off the schedule stays empty, so each tick logs that nothing is pending.
  Execute("UPDATE CONFIG_PARAMETRO SET VALOR = '0' WHERE PARAMETRO = 'BackupModo';");
  const pid_t pid = Start(FastClock, "-FOREGROUND");
  // The three waits follow one tick in order: the service starts, finds no task, then ends the
  // tick.
  ASSERT_TRUE(WaitForLog(Day, "TirselBackup.ServiceStart;"));
  ASSERT_TRUE(WaitForLog(Day, "-Nenhuma tarefa pendente para execução;"));
  ASSERT_TRUE(WaitForLog(Day, "TirselBackup.TimerExecucaoTimer;"));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  const std::string log = Log(Day);
  EXPECT_NE(log.find("TirselBackup.ServiceStop;"), std::string::npos);
  EXPECT_NE(ReadFileText(Temp.Path() + "saida.txt").find("TirselBackup.TimerExecucaoTimer;"), std::string::npos)
      << "in the foreground the log is shown on the terminal too";
}

TEST_F(ServiceLoopTest, APauseDuringATickWaitsForItsEndAndContinueResumes) {
  const pid_t pid = Start(FastClock, "-FOREGROUND");
  ASSERT_TRUE(WaitForLog(Day, "DataBackup.ComandoExecutaBackup:"));
  // SIGUSR1 asks for a pause while the backup command is still running inside the tick.
  kill(pid, SIGUSR1);
  ASSERT_TRUE(WaitForLog(Day, "TirselBackup.ServicePause;"));
  std::string log = Log(Day);
  EXPECT_LT(log.find("TirselBackup.TimerExecucaoTimer;"), log.find("TirselBackup.ServicePause:"))
      << "the tick ended before the pause";
  EXPECT_NE(log.find("DataBackup.ComandoExecutaBackup = Sim;"), std::string::npos) << "the backup was not cut";

  kill(pid, SIGUSR2);
  ASSERT_TRUE(WaitForLog(Day, "TirselBackup.ServiceContinue;"));
  // Counted right after continue: the one tick cut by the pause ended, and none ran while paused.
  EXPECT_EQ(Count(Log(Day), "TirselBackup.TimerExecucaoTimer;"), 1u) << "no tick while paused";
  ASSERT_TRUE(WaitForLog(Day, "-Nenhuma tarefa pendente para execução;")) << "a new tick after continue";

  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
}

TEST_F(ServiceLoopTest, AStopDuringATickLetsItFinish) {
  const pid_t pid = Start(FastClock, "-FOREGROUND");
  ASSERT_TRUE(WaitForLog(Day, "DataBackup.ComandoExecutaBackup:"));
  kill(pid, SIGTERM);
  // The longer wait leaves room for the running backup to finish before the process exits.
  EXPECT_EQ(WaitForExit(pid, 60), 0);
  const std::string log = Log(Day);
  EXPECT_NE(log.find("DataBackup.ComandoExecutaBackup = Sim;"), std::string::npos) << log;
  // The tick's end line must come before the stop line, so the stop waited for it.
  EXPECT_LT(log.find("TirselBackup.TimerExecucaoTimer;"), log.find("TirselBackup.ServiceStop:"));
}

}  // namespace
