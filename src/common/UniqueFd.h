#pragma once

// An owned file descriptor: closed when the object goes, movable, never copied. -1 is
// "no descriptor". A close error is not reported here; code whose outcome depends on it
// (a file being published) takes the descriptor with Release() and closes it itself.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : FFd(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : FFd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const noexcept { return FFd; }
  // Gives the descriptor up without closing it; the object holds none afterwards.
  int Release() noexcept;
  // Closes the descriptor held (unless it is fd itself) and holds fd instead.
  void Reset(int fd = -1) noexcept;
  // True while a descriptor is held.
  explicit operator bool() const noexcept { return FFd >= 0; }

 private:
  int FFd = -1;
};
