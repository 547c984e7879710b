/*
 * Launches a program with posix_spawn as the leader of a new session and returns without waiting
 * for it. Prepare fills the file actions and attributes held in SpawnSetup, and StartDetached
 * hands them to posix_spawn. A detached thread then reaps the child.
 */
#include "platform/DetachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

// posix_spawn's objects, destroyed on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Every step runs, but rc keeps only the first non-zero code, so the error reported is the
// earliest failure.
int Prepare(SpawnSetup& setup, const std::string& folder) {
  int rc = 0;
  auto step = [&rc](int result) {
    if (rc == 0) rc = result;
  };
  step(posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
  step(posix_spawn_file_actions_addopen(&setup.Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
  // File actions run in order, so stderr is copied from the /dev/null just opened on stdout.
  step(posix_spawn_file_actions_adddup2(&setup.Actions, STDOUT_FILENO, STDERR_FILENO));
  // Descriptors opened without O_CLOEXEC (database sockets, the log) stay ours.
  step(posix_spawn_file_actions_addclosefrom_np(&setup.Actions, STDERR_FILENO + 1));
  if (!folder.empty()) step(posix_spawn_file_actions_addchdir_np(&setup.Actions, folder.c_str()));

  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // What the service ignores for itself must not stay ignored in the child.
  for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
    sigaddset(&defaults, sig);
  step(posix_spawnattr_setsigmask(&setup.Attributes, &none));
  step(posix_spawnattr_setsigdefault(&setup.Attributes, &defaults));
  step(posix_spawnattr_setflags(&setup.Attributes, static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                                      POSIX_SPAWN_SETSIGDEF)));
  return rc;
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& error) {
  // The program's folder becomes the child's current folder; for a bare name the folder is empty
  // and no chdir is added.
  const std::string folder = std::filesystem::path(program).parent_path().string();
  SpawnSetup setup;
  if (const int rc = Prepare(setup, folder); rc != 0) {
    error = std::strerror(rc);
    return false;
  }

  std::vector<char*> argv;
  // argv[0] is the program path itself, and the vector ends with the null that posix_spawn needs.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (const int rc = posix_spawn(&pid, program.c_str(), &setup.Actions, &setup.Attributes, argv.data(), environ);
      rc != 0) {
    error = program + ": " + std::strerror(rc);
    return false;
  }
  // waitpid is retried only on EINTR; the thread lives until the child ends.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
