#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace demo {

// A Firebird server of the machine's own installation, started on a free port of
// 127.0.0.1 for one test or benchmark and stopped with it (killed with the process that
// started it, too). Its SYSDBA password is the one the installation generated. Servers of
// one installation share its security database and lock files, so users take turns: one
// such server at a time on the machine.
class FirebirdServer {
 public:
  // environment is added to the server's (a faked clock, say).
  explicit FirebirdServer(std::vector<std::pair<std::string, std::string>> environment = {});
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  // Empty when the server could not be started; then the reason.
  bool Running() const { return FPid > 0; }
  const std::string& Problem() const { return FProblem; }

  pid_t Pid() const { return FPid; }
  int Port() const { return FPort; }
  const std::string& Password() const { return FPassword; }
  // "127.0.0.1/<port>", as a connection string's server part.
  std::string Address() const { return "127.0.0.1/" + std::to_string(FPort); }

  // Ends the server as a crash or a network cut would look to its clients.
  void Kill();
  // Starts it again on the same port.
  void Start();

 private:
  std::vector<std::pair<std::string, std::string>> FEnvironment;
  int FLock = -1;
  pid_t FPid = -1;
  int FPort = 0;
  std::string FPassword;
  std::string FProblem;
};

}  // namespace demo
