#include "support/FirebirdServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "LocalServer.h"

namespace {

const char* const ServerProgram = "/usr/sbin/firebird";

}  // namespace

// Servers of the same installation share its security database and lock files, so test
// processes take turns: one server at a time on the machine.
FirebirdServer::FirebirdServer(std::vector<std::pair<std::string, std::string>> environment)
    : FEnvironment(std::move(environment)), FPort(demo::FreeLoopbackPort()), FPassword(demo::InstalledPassword()) {
  FLock = open("/tmp/tirsel-test-firebird-server.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (FLock >= 0) flock(FLock, LOCK_EX);
  if (FPassword.empty()) {
    FProblem = std::string("no SYSDBA password in ") + demo::InstalledPasswordFile;
    return;
  }
  Start();
}

FirebirdServer::~FirebirdServer() {
  if (FPid > 0) {
    // A server still busy closing after a few seconds is ended the hard way.
    kill(FPid, SIGTERM);
    for (int i = 0; i < 100 && waitpid(FPid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(FPid, nullptr, WNOHANG) == 0) Kill();
  }
  if (FLock >= 0) close(FLock);
}

void FirebirdServer::Start() {
  const std::string port = std::to_string(FPort);
  FPid = fork();
  if (FPid == 0) {
    // A test process that dies must not leave its server behind.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The client library may have blocked signals in this thread; the server must get them.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGTERM, SIG_DFL);
    for (const auto& [name, value] : FEnvironment) setenv(name.c_str(), value.c_str(), 1);
    execl(ServerProgram, ServerProgram, "-p", port.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (FPid < 0) {
    FProblem = std::string("cannot start ") + ServerProgram;
    return;
  }
  for (int i = 0; i < 200 && !demo::LoopbackAccepts(FPort); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!demo::LoopbackAccepts(FPort)) FProblem = "the server does not listen on port " + port;
}

void FirebirdServer::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
  FPid = -1;
}
