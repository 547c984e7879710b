#include "common/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

LockFile::LockFile(const std::string& path) : FPath(path) {
  // Read-only and readable by all: a process of another user sharing the folder can
  // still open an existing lock file and take part. O_NOFOLLOW: never a planted link.
  FFd.Reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!FFd) {
    FError = "Não foi possível abrir " + path + " (" + std::system_category().message(errno) + ")";
    return;
  }
  int result;
  while ((result = ::flock(FFd.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (result == 0) {
    FState = TState::Held;
  } else if (errno == EWOULDBLOCK) {
    FState = TState::Busy;
  } else {
    FError = "Não foi possível travar " + path + " (" + std::system_category().message(errno) + ")";
  }
}
