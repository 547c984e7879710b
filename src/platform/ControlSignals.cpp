#include "platform/ControlSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

constexpr int CaughtSignals[] = {SIGTERM, SIGINT, SIGUSR1, SIGUSR2};
constexpr char WakeByte = 0;

std::atomic<int> PipeWrite{-1};
struct sigaction Previous[std::size(CaughtSignals)];

// Runs on whichever thread the signal lands: only async-signal-safe calls, errno kept for
// the code it interrupted. A full pipe drops the signal; hundreds are already waiting.
void OnSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  const int fd = PipeWrite.load(std::memory_order_relaxed);
  if (fd >= 0 && ::write(fd, &byte, 1) != 1) {
  }
  errno = saved;
}

TControlRequest RequestOf(int signal) {
  switch (signal) {
    case SIGTERM:
    case SIGINT: return TControlRequest::Stop;
    case SIGUSR1: return TControlRequest::Pause;
    case SIGUSR2: return TControlRequest::Continue;
    default: return TControlRequest::None;
  }
}

flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

int ControlSignal(TControlRequest request) {
  switch (request) {
    case TControlRequest::Stop: return SIGTERM;
    case TControlRequest::Pause: return SIGUSR1;
    case TControlRequest::Continue: return SIGUSR2;
    case TControlRequest::None: break;
  }
  return 0;
}

TControlSignals::TControlSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  int expected = -1;
  if (!PipeWrite.compare_exchange_strong(expected, writeEnd.Get()))
    throw std::logic_error("TControlSignals já existe neste processo");
  // The write end lives in PipeWrite for the signal handler; the destructor closes it.
  writeEnd.Release();
  FRead = std::move(readEnd);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(CaughtSignals); ++i) ::sigaction(CaughtSignals[i], &action, &Previous[i]);
}

TControlSignals::~TControlSignals() {
  for (std::size_t i = 0; i < std::size(CaughtSignals); ++i) ::sigaction(CaughtSignals[i], &Previous[i], nullptr);
  const UniqueFd writeEnd(PipeWrite.exchange(-1));
}

TControlRequest TControlSignals::Wait(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    char byte;
    const ssize_t n = ::read(FRead.Get(), &byte, 1);
    if (n == 1) return byte == WakeByte ? TControlRequest::None : RequestOf(static_cast<unsigned char>(byte));
    // Rounded up, so the wait never ends before its time.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return TControlRequest::None;
    pollfd wait{FRead.Get(), POLLIN, 0};
    // A signal interrupting poll lands in the pipe; the read above finds it.
    ::poll(&wait, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 24 * 3600 * 1000)));
  }
}

void TControlSignals::Wake() {
  const int fd = PipeWrite.load();
  if (fd >= 0 && ::write(fd, &WakeByte, 1) != 1) {
    // A full pipe already wakes the loop.
  }
}

TInstanceFile::TInstanceFile(std::string path) : FPath(std::move(path)) {}

TInstanceFile::~TInstanceFile() {
  // Removed while still locked (FFd closes after this), so no other instance can take the
  // old file in between.
  if (FFd) ::unlink(FPath.c_str());
}

bool TInstanceFile::Acquire(std::string& error) {
  if (FFd) return true;
  for (;;) {
    // Not a publication: the file is created in place and locked, and its content is
    // only read while its lock is held.
    UniqueFd fd(::open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) {
      error = "Não foi possível criar " + FPath + ": " + std::strerror(errno);
      return false;
    }
    // An open-file-description lock: it lives with this descriptor, so a look at the file
    // from elsewhere in this process cannot release it, as it would a record lock.
    flock lock = WholeFile(F_WRLCK);
    if (::fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0) {
      fd.Reset();
      const pid_t other = RunningInstance(FPath);
      error = "Outra instância já está em execução (processo " + std::to_string(other) + ", " + FPath + ")";
      return false;
    }
    // The file may have been removed by the instance that held it just before the lock
    // was taken; then the lock is on a file nobody else can find, so start again.
    struct stat held {}, named {};
    if (::fstat(fd.Get(), &held) != 0 || ::stat(FPath.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev)
      continue;
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.Get(), 0) != 0 ||
        ::pwrite(fd.Get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      error = "Não foi possível gravar " + FPath + ": " + std::strerror(errno);
      return false;
    }
    FFd = std::move(fd);
    return true;
  }
}

pid_t RunningInstance(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return 0;
  flock lock = WholeFile(F_WRLCK);
  pid_t pid = 0;
  if (::fcntl(fd.Get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
    char text[32] = {};
    const ssize_t n = ::pread(fd.Get(), text, sizeof text - 1, 0);
    if (n > 0) pid = static_cast<pid_t>(std::strtol(text, nullptr, 10));
  }
  return pid > 0 ? pid : 0;
}

bool SendControlRequest(const std::string& path, TControlRequest request, pid_t& pid, std::string& error) {
  pid = RunningInstance(path);
  if (pid == 0) {
    error = "Nenhuma instância em execução (" + path + ")";
    return false;
  }
  if (::kill(pid, ControlSignal(request)) != 0) {
    error = "Não foi possível sinalizar o processo " + std::to_string(pid) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
