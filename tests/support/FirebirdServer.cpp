#include "support/FirebirdServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

const char* const ServerProgram = "/usr/sbin/firebird";
const char* const PasswordFile = "/etc/firebird/3.0/SYSDBA.password";

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// The installation writes ISC_PASSWORD="..." into its password file.
std::string InstalledPassword() {
  std::ifstream in(PasswordFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ISC_PASSWORD=", 0) == 0) {
      std::string value = line.substr(13);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  return {};
}

}  // namespace

FirebirdServer::FirebirdServer() : FPort(FreePort()), FPassword(InstalledPassword()) {
  if (FPassword.empty()) {
    FProblem = std::string("no SYSDBA password in ") + PasswordFile;
    return;
  }
  Start();
}

FirebirdServer::~FirebirdServer() {
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  waitpid(FPid, nullptr, 0);
}

void FirebirdServer::Start() {
  const std::string port = std::to_string(FPort);
  char* const argv[] = {const_cast<char*>(ServerProgram), const_cast<char*>("-p"), const_cast<char*>(port.c_str()),
                        nullptr};
  if (posix_spawn(&FPid, ServerProgram, nullptr, nullptr, argv, environ) != 0) {
    FPid = -1;
    FProblem = std::string("cannot start ") + ServerProgram;
    return;
  }
  for (int i = 0; i < 200 && !Accepts(FPort); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!Accepts(FPort)) FProblem = "the server does not listen on port " + port;
}

void FirebirdServer::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
  FPid = -1;
}
