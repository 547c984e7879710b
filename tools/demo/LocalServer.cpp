/*
 * Reads the installation's SYSDBA password from its file, picks a loopback port by letting the
 * kernel choose one, and probes whether a port accepts TCP connections. Each socket is closed
 * before the function returns.
 */
#include "LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

namespace demo {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

std::string InstalledPassword() {
  std::ifstream in(InstalledPasswordFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ISC_PASSWORD=", 0) == 0) {
      // 13 is the length of "ISC_PASSWORD="; a quoted value loses its first and last characters,
      // so ISC_PASSWORD="abc" gives abc.
      std::string value = line.substr(13);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  return {};
}

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  // Port 0 asks the kernel for a free port; getsockname reads back the one it chose.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool LoopbackAccepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace demo
