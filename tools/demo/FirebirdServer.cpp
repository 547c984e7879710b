/*
 * Runs a private Firebird server process for a test. The constructor picks a free loopback port,
 * reads the installed SYSDBA password and takes an exclusive lock on a fixed file shared by all
 * test processes, so these servers run one at a time. It then forks and execs the server on that
 * port and waits until the port accepts connections. Failures are kept in FProblem rather than
 * thrown. The destructor sends SIGTERM, kills the server if it lingers, and then releases the
 * lock.
 */
#include "FirebirdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace demo {

namespace {

const char* const ServerProgram = "/usr/sbin/firebird";
const char* const PasswordFile = "/etc/firebird/3.0/SYSDBA.password";

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The installation writes ISC_PASSWORD="..." into its password file.
std::string InstalledPassword() {
  std::ifstream in(PasswordFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ISC_PASSWORD=", 0) == 0) {
      // 13 is the length of "ISC_PASSWORD="; surrounding quotes are stripped, so
      // ISC_PASSWORD="abc" gives abc.
      std::string value = line.substr(13);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  // Empty when the file is missing or has no such line; the constructor then records a problem and
  // starts nothing.
  return {};
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  // Binding to port 0 lets the kernel choose a free port, which getsockname reads back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  // A completed connect means something is listening on the port.
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

FirebirdServer::FirebirdServer(std::vector<std::pair<std::string, std::string>> environment)
    : FEnvironment(std::move(environment)), FPort(FreePort()), FPassword(InstalledPassword()) {
  FLock = open("/tmp/tirsel-test-firebird-server.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Blocks until no other test process holds the lock; it is held until the destructor closes the
  // descriptor.
  if (FLock >= 0) flock(FLock, LOCK_EX);
  if (FPassword.empty()) {
    FProblem = std::string("no SYSDBA password in ") + PasswordFile;
    return;
  }
  Start();
}

FirebirdServer::~FirebirdServer() {
  if (FPid > 0) {
    // A server still busy closing after a few seconds is ended the hard way.
    kill(FPid, SIGTERM);
    // Up to 100 checks 50 ms apart, about 5 seconds, for the server to exit and be reaped.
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
    // Set only in the child, so the test process keeps its own environment.
    for (const auto& [name, value] : FEnvironment) setenv(name.c_str(), value.c_str(), 1);
    execl(ServerProgram, ServerProgram, "-p", port.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed; 127 is the child's exit status.
    _exit(127);
  }
  if (FPid < 0) {
    FProblem = std::string("cannot start ") + ServerProgram;
    return;
  }
  // Up to 200 tries 50 ms apart, about 10 seconds, for the server to listen.
  for (int i = 0; i < 200 && !Accepts(FPort); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // FPid stays set on this failure, so the destructor still stops the child.
  if (!Accepts(FPort)) FProblem = "the server does not listen on port " + port;
}

void FirebirdServer::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  // The blocking waitpid reaps the child; FPid -1 then makes later calls do nothing.
  waitpid(FPid, nullptr, 0);
  FPid = -1;
}

}  // namespace demo
