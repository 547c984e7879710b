/*
 * Sends systemd state datagrams to the socket named by NOTIFY_SOCKET; each wrapper below goes
 * through SystemdNotify.
 */
#include "platform/SystemdNotify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/UniqueFd.h"

bool SystemdNotify(const std::string& state) {
  const char* name = std::getenv("NOTIFY_SOCKET");
  // Only a path or an "@" name is usable; anything else counts as no socket.
  if (!name || (name[0] != '/' && name[0] != '@')) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(name);
  // For a path one byte must stay free for the terminator, which the zeroed address already holds.
  if (length >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, name, length);
  // An abstract socket's name starts with a zero byte in place of the "@", and its length
  // counts exactly, without a terminator.
  if (name[0] == '@') address.sun_path[0] = '\0';
  // For example "/run/n" (6 bytes) counts 7 with its terminator, while "@n" counts 2.
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (name[0] == '/' ? 1 : 0));

  const UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return false;
  ssize_t sent;
  // Retried when a signal interrupts the call; MSG_NOSIGNAL avoids SIGPIPE.
  do {
    sent = ::sendto(socket.Get(), state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                    size);
  } while (sent < 0 && errno == EINTR);
  // Anything short of the whole datagram counts as failure.
  return sent == static_cast<ssize_t>(state.size());
}

bool NotifyReady() { return SystemdNotify("READY=1"); }
bool NotifyStopping() { return SystemdNotify("STOPPING=1"); }

bool NotifyStatus(const std::string& text) {
  std::string line = text;
  // The breaks are replaced in a copy, so the caller's text is untouched.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return SystemdNotify("STATUS=" + line);
}
