#include "common/UniqueFd.h"

#include <unistd.h>

#include <utility>

UniqueFd::~UniqueFd() { Reset(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() noexcept { return std::exchange(FFd, -1); }

void UniqueFd::Reset(int fd) noexcept {
  const int old = std::exchange(FFd, fd);
  // Linux frees the descriptor even when close fails, EINTR included: never retried.
  if (old >= 0 && old != fd) ::close(old);
}
