#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/ControlSignals.h"

// A forked copy of the test process standing in for the running service: it holds the
// instance file, catches the control signals and reports each request it takes ("Pause",
// "Continue", "Stop") on a pipe, one line each, until a stop ends it with status 0.
class TInstanceChild {
 public:
  explicit TInstanceChild(const std::string& instanceFile) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::close(fds[0]);
      _exit(Run(instanceFile, fds[1]));
    }
    ::close(fds[1]);
    FRead = fds[0];
    FReady = Next() == "ready";
  }
  ~TInstanceChild() {
    if (FPid > 0 && !FJoined) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FRead >= 0) ::close(FRead);
  }
  TInstanceChild(const TInstanceChild&) = delete;
  TInstanceChild& operator=(const TInstanceChild&) = delete;

  // The child holds the instance file and catches the signals.
  bool Ready() const { return FReady; }
  pid_t Pid() const { return FPid; }

  // The next line the child wrote, waiting up to ten seconds; "" when none came.
  std::string Next() {
    std::string line;
    for (char c;;) {
      pollfd wait{FRead, POLLIN, 0};
      if (::poll(&wait, 1, 10000) <= 0 || ::read(FRead, &c, 1) != 1) return "";
      if (c == '\n') return line;
      line += c;
    }
  }

  // Waits for the child to end: its exit status, or -1 when a signal ended it.
  int Join() {
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FJoined = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static int Run(const std::string& instanceFile, int report) {
    const auto say = [report](const std::string& text) {
      const std::string line = text + "\n";
      return ::write(report, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    TControlSignals signals;
    TInstanceFile instance(instanceFile);
    std::string error;
    if (!instance.Acquire(error)) {
      say("error " + error);
      return 2;
    }
    say("ready");
    for (int idle = 0; idle < 30;) {
      switch (signals.Wait(std::chrono::seconds(1))) {
        case TControlRequest::None: ++idle; break;
        case TControlRequest::Pause: say("Pause"); break;
        case TControlRequest::Continue: say("Continue"); break;
        case TControlRequest::Stop: say("Stop"); return 0;
      }
    }
    return 3;
  }

  pid_t FPid = -1;
  int FRead = -1;
  bool FReady = false;
  bool FJoined = false;
};
