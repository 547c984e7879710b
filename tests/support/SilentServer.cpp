#include "support/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

SilentServer::SilentServer() : FListener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!FListener || ::bind(FListener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(FListener.Get(), 64) != 0 ||
      ::getsockname(FListener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  FPort = ntohs(address.sin_port);
}

int SilentServer::TakeConnections() {
  int count = 0;
  // Connections a client has given up on stay in the queue all the same.
  while (UniqueFd(::accept4(FListener.Get(), nullptr, nullptr, SOCK_CLOEXEC))) ++count;
  return count;
}
