#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "common/UniqueFd.h"

// How the service manager's control requests reach the running service on Linux.
//
//   start     systemd starts the process (or an operator runs it with -FOREGROUND)
//   stop      SIGTERM ("systemctl stop TirselBackup"); SIGINT (Ctrl+C in a terminal) too
//   pause     SIGUSR1 (the executable with -PAUSE, or
//             "systemctl kill --kill-whom=main -s SIGUSR1 TirselBackup")
//   continue  SIGUSR2 (the executable with -CONTINUE, or
//             "systemctl kill --kill-whom=main -s SIGUSR2 TirselBackup")
//
// Only the main process may get them: a running dump (gbak, a child) would die of a
// SIGUSR1, so "systemctl kill" without --kill-whom=main must not be used.
//
// The signal handler only writes the signal into a pipe; the main loop takes the
// requests from it in the order they came, so one that arrives during a tick waits, whole,
// until the loop next asks.
enum class TControlRequest { None, Stop, Pause, Continue };

// The signal that carries the request to another process; 0 for None.
int ControlSignal(TControlRequest request);

// Catches the control signals for as long as it lives and gives them back to the loop as
// requests. One object per process at a time (a second one throws std::logic_error); the
// dispositions found at construction come back at destruction. The signals must not be
// blocked in every thread.
class TControlSignals {
 public:
  TControlSignals();
  ~TControlSignals();
  TControlSignals(const TControlSignals&) = delete;
  TControlSignals& operator=(const TControlSignals&) = delete;

  // The next request, waiting for up to timeout (zero: just look); None when the time
  // passed without one, or when Wake was called.
  TControlRequest Wait(std::chrono::milliseconds timeout);
  // Makes one Wait return None at once; safe from any thread. For a loop that waits for
  // requests and for work done elsewhere.
  void Wake();
  // Readable while a request or a wake is waiting, for a loop that polls more descriptors.
  int Descriptor() const { return FRead.Get(); }

 private:
  UniqueFd FRead;
};

// The running instance's record: a file holding its process id, kept locked while the
// instance runs. A lock ends with its process, so a file left by a crash names no one and
// no unrelated process that reused the id is ever signalled.
class TInstanceFile {
 public:
  explicit TInstanceFile(std::string path);
  // Removes the file if this object holds it.
  ~TInstanceFile();
  TInstanceFile(const TInstanceFile&) = delete;
  TInstanceFile& operator=(const TInstanceFile&) = delete;

  // Takes the file for this process and writes its id into it. False, with error set,
  // when another instance holds it or it cannot be written.
  bool Acquire(std::string& error);
  bool Held() const { return static_cast<bool>(FFd); }

 private:
  std::string FPath;
  UniqueFd FFd;
};

// The process id of the instance holding the file; 0 when none holds it.
pid_t RunningInstance(const std::string& path);

// Sends the request's signal to the instance holding the file. False, with error set, when
// none runs or the signal could not be sent; pid receives the process signalled.
bool SendControlRequest(const std::string& path, TControlRequest request, pid_t& pid, std::string& error);
