#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// A Firebird server of the machine's own installation, started on a free port of
// 127.0.0.1 for one test and stopped with it. Its SYSDBA password is the one the
// installation generated.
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

  int Port() const { return FPort; }
  const std::string& Password() const { return FPassword; }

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
