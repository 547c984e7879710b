#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/UniqueFd.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Pipe {
  UniqueFd Read, Write;
};

// Both ends close on exec, so no other child of this process inherits them; the read end
// does not block, so the loop can empty a pipe and move on once the child has gone.
bool OpenPipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.Read.Reset(fds[0]);
  pipe.Write.Reset(fds[1]);
  return ::fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A bare name is looked up in PATH as execvp would, skipping empty entries (the current
// folder is never searched). Paths become absolute because the child changes folder
// before the program is loaded.
std::string ResolveProgram(const std::string& program) {
  std::error_code ec;
  if (program.find('/') != std::string::npos) {
    const fs::path absolute = fs::absolute(program, ec);
    return ec ? std::string() : absolute.lexically_normal().string();
  }
  const char* env = std::getenv("PATH");
  const std::string searchPath = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = searchPath.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const std::string candidate = fs::absolute(fs::path(folder) / program, ec).lexically_normal().string();
    if (!ec && IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& var) { return var.first == name; });
    if (!replaced) environment.emplace_back(text);
  }
  for (const auto& [name, value] : extra) environment.push_back(name + "=" + value);
  return environment;
}

std::vector<char*> NullTerminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's side of Spawn, between fork and exec: async-signal-safe calls only, and on
// any failure its errno goes down the report pipe. Never returns.
[[noreturn]] void StartChild(const char* path, const char* folder, char* const argv[], char* const envp[],
                             int outFd, int errFd, int reportFd, pid_t parent, int descriptorLimit) {
  auto fail = [reportFd]() {
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
  };
  // Killed with the thread that started it: a service ended by SIGKILL must not leave
  // gbak holding the database. A parent already gone before this call cannot send it.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (::getppid() != parent) ::_exit(127);
  if (::setpgid(0, 0) != 0) fail();
  // What the service ignores for itself must not stay ignored in the child.
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
    ::signal(sig, SIG_DFL);
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 ||
      ::dup2(errFd, STDERR_FILENO) < 0)
    fail();
  // Descriptors opened elsewhere without O_CLOEXEC (database sockets, log files) or
  // inherited from whoever started us (a service manager's socket, a parent's pipe) stay
  // ours; the report pipe lives until the exec. Kernels before 5.11 refuse the flag, so
  // there each descriptor is marked in turn.
  if (::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = STDERR_FILENO + 1; fd < descriptorLimit; ++fd) {
      const int flags = ::fcntl(fd, F_GETFD);
      if (flags >= 0 && (flags & FD_CLOEXEC) == 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) fail();
    }
  }
  if (::chdir(folder) != 0) fail();
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(path, argv, envp);
  fail();
  ::_exit(127);
}

// Returns 0 or the errno of the failed start, known before the call returns (a missing
// program, an unusable folder). Everything the child needs is made before the fork.
int Spawn(const std::string& path, const std::string& folder, char* const argv[], char* const envp[],
          int outFd, int errFd, pid_t& pid) {
  Pipe report;
  if (!OpenPipe(report)) return errno;
  ::fcntl(report.Read.Get(), F_SETFL, 0);
  const pid_t parent = ::getpid();
  rlimit descriptors{};
  const int descriptorLimit = ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < (1u << 20)
                                  ? static_cast<int>(descriptors.rlim_cur)
                                  : 1 << 20;
  // Blocked across the fork so that no handler of ours runs in the child.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid = ::fork();
  if (pid == 0)
    StartChild(path.c_str(), folder.c_str(), argv, envp, outFd, errFd, report.Write.Get(), parent, descriptorLimit);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  report.Write.Reset();
  if (pid < 0) return forkError;

  // The pipe ends empty when the exec closed it; otherwise it holds the child's errno.
  int error = 0;
  ssize_t n;
  do n = ::read(report.Read.Get(), &error, sizeof error);
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof error)) return 0;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return error != 0 ? error : ECHILD;
}

void KeepTail(std::string& tail) {
  if (tail.size() > ProcessResult::StdErrTailSize) tail.erase(0, tail.size() - ProcessResult::StdErrTailSize);
}

// Reads what the pipe holds now. False once the pipe is at its end (or broken).
bool ReadAvailable(int fd, std::string* sink, std::string& tail) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (sink) sink->append(buffer, static_cast<std::size_t>(n));
      tail.append(buffer, static_cast<std::size_t>(n));
      // Trim in large steps so a chatty child does not cost a copy per read.
      if (tail.size() > 4 * ProcessResult::StdErrTailSize) KeepTail(tail);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Empties stdout and stderr together, so a child blocked on a full pipe never waits on
// us. Stops when both pipes end or, with a pidfd, when the child has ended and its pipes
// are empty: a grandchild that keeps them open cannot hold the caller.
// stdout is left alone when the caller reads it (ReadStdOut).
void Drain(Pipe& out, Pipe& err, int pidFd, const ProcessRequest& request, ProcessResult& result) {
  using Clock = std::chrono::steady_clock;
  std::string* outSink = request.CaptureStdOut ? &result.StdOut : nullptr;
  const auto every = std::chrono::milliseconds(std::max(request.ProgressEveryMs, 1));
  Clock::time_point nextProgress = Clock::now() + every;
  bool outOpen = !request.ReadStdOut, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3];
    nfds_t count = 0;
    if (outOpen) fds[count++] = {out.Read.Get(), POLLIN, 0};
    if (errOpen) fds[count++] = {err.Read.Get(), POLLIN, 0};
    if (pidFd >= 0) fds[count++] = {pidFd, POLLIN, 0};
    int wait = -1;
    if (request.Progress) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextProgress - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    const int ready = ::poll(fds, count, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }

    bool childEnded = false;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == pidFd) childEnded = true;
      else if (fds[i].fd == out.Read.Get()) outOpen = ReadAvailable(fds[i].fd, outSink, result.StdOutTail);
      else errOpen = ReadAvailable(fds[i].fd, nullptr, result.StdErrTail);
    }
    if (childEnded) {
      if (outOpen) ReadAvailable(out.Read.Get(), outSink, result.StdOutTail);
      if (errOpen) ReadAvailable(err.Read.Get(), nullptr, result.StdErrTail);
      break;
    }
    if (request.Progress && Clock::now() >= nextProgress) {
      nextProgress = Clock::now() + every;
      request.Progress();
    }
  }
  KeepTail(result.StdOutTail);
  KeepTail(result.StdErrTail);
}

// Through syscall: the glibc 2.36 header declares pidfd_open without C linkage.
int OpenPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void Reap(pid_t pid, ProcessResult& result) {
  int status = 0;
  pid_t rc;
  do rc = ::waitpid(pid, &status, 0);
  while (rc < 0 && errno == EINTR);
  if (rc != pid) return;
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
}

}  // namespace

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  const std::string path = request.Program.empty() ? std::string() : ResolveProgram(request.Program);
  if (path.empty()) {
    result.Error = std::system_category().message(ENOENT) + " (" + request.Program + ")";
    return result;
  }

  Pipe out, err;
  if (!OpenPipe(out) || !OpenPipe(err)) {
    result.Error = std::system_category().message(errno);
    return result;
  }
  if (request.ReadStdOut) {
    // The caller's reader blocks on it; a larger pipe (where allowed) means fewer
    // switches between a child that writes much and its reader.
    ::fcntl(out.Read.Get(), F_SETFL, 0);
    ::fcntl(out.Read.Get(), F_SETPIPE_SZ, 1 << 20);
  }

  std::vector<std::string> argvText{request.Program};
  argvText.insert(argvText.end(), request.Arguments.begin(), request.Arguments.end());
  std::vector<std::string> envText = BuildEnvironment(request.Environment);
  const std::vector<char*> argv = NullTerminated(argvText);
  const std::vector<char*> envp = NullTerminated(envText);

  pid_t pid = -1;
  const std::string folder = fs::path(path).parent_path().string();
  if (const int rc = Spawn(path, folder, argv.data(), envp.data(), out.Write.Get(), err.Write.Get(), pid); rc != 0) {
    result.Error = std::system_category().message(rc) + " (" + request.Program + ")";
    return result;
  }
  result.Started = true;
  // Only the child may hold the write ends, or the pipes would never reach their end.
  out.Write.Reset();
  err.Write.Reset();

  std::thread reader;
  if (request.ReadStdOut) {
    try {
      reader = std::thread([&request, fd = std::move(out.Read)]() mutable {
        request.ReadStdOut(fd.Get());
        fd.Reset();
      });
    } catch (const std::system_error& e) {
      // Nobody would read the child's output: it must not run on.
      ::kill(pid, SIGKILL);
      Reap(pid, result);
      result.Error = e.what();
      return result;
    }
  }
  UniqueFd pidFd(OpenPidFd(pid));
  Drain(out, err, pidFd.Get(), request, result);
  if (reader.joinable()) reader.join();
  Reap(pid, result);
  return result;
}

bool ExecAndWait(const std::string& programa, const std::vector<std::string>& argumentos, int /*janela*/) {
  return RunProcess({programa, argumentos, {}, false}).Started;
}
