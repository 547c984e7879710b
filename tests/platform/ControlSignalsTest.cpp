/*
 * Tests TControlSignals, which turns SIGUSR1, SIGUSR2, SIGTERM and SIGINT into Pause, Continue and
 * Stop requests and hands them out in arrival order through Wait(), with a timeout and with
 * Wake(). Only one instance may hold the signals at a time, and the former dispositions come back
 * when it ends. The second half tests the instance file: TInstanceChild forks a process that holds
 * the file and reports each request it takes. RunningInstance() and SendControlRequest() must find
 * only a live holder. They must ignore a file left by a killed process or naming an unrelated pid.
 * A second TInstanceFile must be refused while the first one holds the file.
 */
#include "platform/ControlSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ControlSignalsChild.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Two signals map to Stop, and SIGUSR1 appears twice. Wait(0ms) only returns what is already
// queued.
TEST(ControlSignals, EachSignalBecomesItsRequestInTheOrderTheyCame) {
  TControlSignals signals;
  const std::vector<std::pair<int, TControlRequest>> casos = {
      {SIGUSR1, TControlRequest::Pause},
      {SIGUSR2, TControlRequest::Continue},
      {SIGTERM, TControlRequest::Stop},
      {SIGINT, TControlRequest::Stop},
      {SIGUSR1, TControlRequest::Pause},
  };
  // All arrive before the loop looks, as during a tick; none is lost or reordered.
  for (const auto& [signal, request] : casos) ASSERT_EQ(::kill(::getpid(), signal), 0);
  for (const auto& [signal, request] : casos) EXPECT_EQ(signals.Wait(0ms), request) << signal;
  // Once the queue is empty, a zero wait answers None.
  EXPECT_EQ(signals.Wait(0ms), TControlRequest::None);
}

TEST(ControlSignals, WaitEndsAtItsTimeoutAtASignalOrAtAWake) {
  TControlSignals signals;
  Clock::time_point start = Clock::now();
  // With nothing pending, Wait sleeps the whole timeout and answers None.
  EXPECT_EQ(signals.Wait(200ms), TControlRequest::None);
  EXPECT_GE(Clock::now() - start, 200ms);

  std::thread sender([] {
    std::this_thread::sleep_for(100ms);
    ::kill(::getpid(), SIGUSR2);
  });
  start = Clock::now();
  // A signal from another thread ends a 10 s wait early. The 5 s bound only proves the wait did
  // not run to its end.
  EXPECT_EQ(signals.Wait(10s), TControlRequest::Continue);
  EXPECT_LT(Clock::now() - start, 5s);
  sender.join();

  std::thread waker([&] {
    std::this_thread::sleep_for(100ms);
    signals.Wake();
  });
  start = Clock::now();
  // Wake() ends the wait with None, with no request queued.
  EXPECT_EQ(signals.Wait(10s), TControlRequest::None);
  EXPECT_LT(Clock::now() - start, 5s);
  waker.join();
}

TEST(ControlSignals, OneCatcherAtATimeAndTheFormerDispositionsComeBack) {
  // SIGUSR1 is set to be ignored first, so the test can see it replaced and then restored.
  struct sigaction ignore {}, found {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &ignore, nullptr);
  {
    TControlSignals signals;
    // A second catcher is refused while the first one lives.
    EXPECT_THROW(TControlSignals second, std::logic_error);
    ::sigaction(SIGUSR1, nullptr, &found);
    EXPECT_NE(found.sa_handler, SIG_IGN);
  }
  ::sigaction(SIGUSR1, nullptr, &found);
  EXPECT_EQ(found.sa_handler, SIG_IGN);
  // SIGUSR1 is put back to its default action so later tests start from it.
  ignore.sa_handler = SIG_DFL;
  ::sigaction(SIGUSR1, &ignore, nullptr);
  // Constructing a catcher again proves the destructor freed the single slot.
  TControlSignals again;  // the slot is free again
}

TEST(ControlSignals, TheSignalsThatCarryTheRequests) {
  EXPECT_EQ(ControlSignal(TControlRequest::Stop), SIGTERM);
  EXPECT_EQ(ControlSignal(TControlRequest::Pause), SIGUSR1);
  EXPECT_EQ(ControlSignal(TControlRequest::Continue), SIGUSR2);
  // None has no signal and maps to 0.
  EXPECT_EQ(ControlSignal(TControlRequest::None), 0);
}

class ControlSignalsInstance : public ::testing::Test {
 protected:
  // Each test gets its own folder and instance file path.
  TempFolder Folder;
  std::string Path = Folder.Path() + "TirselSvcBackup.pid";
};

TEST_F(ControlSignalsInstance, ARunningInstanceIsFoundAndGetsEachRequestAsItsSignal) {
  TInstanceChild child(Path);
  ASSERT_TRUE(child.Ready());
  EXPECT_EQ(RunningInstance(Path), child.Pid());

  for (const auto& [request, reported] : {std::pair{TControlRequest::Pause, "Pause"},
                                          std::pair{TControlRequest::Continue, "Continue"},
                                          std::pair{TControlRequest::Stop, "Stop"}}) {
    pid_t pid = 0;
    std::string error;
    // pid is filled with the process that was signalled, and the child reports the request it
    // took.
    ASSERT_TRUE(SendControlRequest(Path, request, pid, error)) << error;
    EXPECT_EQ(pid, child.Pid());
    EXPECT_EQ(child.Next(), reported);
  }
  // Stop makes the child's loop return 0.
  EXPECT_EQ(child.Join(), 0);
  EXPECT_FALSE(std::filesystem::exists(Path)) << "the instance removes its file when it ends";
  EXPECT_EQ(RunningInstance(Path), 0);
}

TEST_F(ControlSignalsInstance, AFileLeftByACrashedInstanceNamesNoOne) {
  {
    TInstanceChild child(Path);
    ASSERT_TRUE(child.Ready());
    ::kill(child.Pid(), SIGKILL);
    // -1 means a signal, not an exit, ended the child, so the file is left behind.
    EXPECT_EQ(child.Join(), -1);
  }
  ASSERT_TRUE(std::filesystem::exists(Path));
  EXPECT_EQ(RunningInstance(Path), 0);

  // The id of a live process that is not an instance, as after the id was reused; a
  // pause request must not reach it (SIGUSR1 would end it).
  const pid_t stranger = ::fork();
  if (stranger == 0)
    for (;;) ::pause();
  WriteFileText(Path, std::to_string(stranger) + "\n");
  pid_t pid = -1;
  std::string error;
  EXPECT_FALSE(SendControlRequest(Path, TControlRequest::Pause, pid, error));
  // pid is cleared to 0 on refusal.
  EXPECT_EQ(pid, 0);
  EXPECT_NE(error.find("Nenhuma instância em execução"), std::string::npos) << error;
  std::this_thread::sleep_for(100ms);
  // 0 from WNOHANG means the stranger is still alive, so it was not sent SIGUSR1.
  EXPECT_EQ(::waitpid(stranger, nullptr, WNOHANG), 0) << "the stranger was signalled";
  ::kill(stranger, SIGKILL);
  ::waitpid(stranger, nullptr, 0);

  // A new instance takes over the stale file and writes its own pid followed by a newline.
  TInstanceFile successor(Path);
  ASSERT_TRUE(successor.Acquire(error)) << error;
  EXPECT_EQ(ReadFileText(Path), std::to_string(::getpid()) + "\n");
}

TEST_F(ControlSignalsInstance, ASecondInstanceIsRefusedWhileTheFirstHoldsTheFile) {
  TInstanceChild child(Path);
  ASSERT_TRUE(child.Ready());
  TInstanceFile second(Path);
  std::string error;
  EXPECT_FALSE(second.Acquire(error));
  EXPECT_FALSE(second.Held());
  // The refusal names the pid of the instance holding the file.
  EXPECT_NE(error.find(std::to_string(child.Pid())), std::string::npos) << error;
  EXPECT_EQ(RunningInstance(Path), child.Pid()) << "a refused holder leaves the file alone";
}

TEST_F(ControlSignalsInstance, LookingAtTheFileInTheHoldingProcessKeepsTheLock) {
  TInstanceFile instance(Path);
  std::string error;
  ASSERT_TRUE(instance.Acquire(error)) << error;
  EXPECT_EQ(RunningInstance(Path), ::getpid());
  // Looking twice from the holding process must still find it both times.
  EXPECT_EQ(RunningInstance(Path), ::getpid()) << "a look from this process must not drop the lock";
}

}  // namespace
