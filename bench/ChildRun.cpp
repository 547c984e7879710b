/*
 * Starts child processes and measures each one's wall time, CPU time and peak resident set through
 * wait4. It can also read this process's own peak memory and the machine's load averages from
 * /proc.
 */
#include "ChildRun.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace bench {

ChildMeasure RunMeasured(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
  ChildMeasure measure;
  std::vector<char*> arguments;
  // execvp takes char* const*, hence the const_cast. The vector is built before fork, so the child
  // only sets variables and execs.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  // A failed fork returns an all-zero measure with Succeeded false.
  if (pid < 0) return measure;
  if (pid == 0) {
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execvp(arguments[0], arguments.data());
    std::perror(arguments[0]);
    // Exit status 127 marks a failed exec, which leaves Succeeded false. _exit skips the parent's
    // copied stdio buffers and atexit handlers.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return measure;
  measure.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Seconds and microseconds are summed separately. For example, user 1 s 600000 µs plus system 0
  // s 500000 µs gives 1 + 1.1 = 2.1 s.
  measure.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // On Linux, ru_maxrss is in KiB.
  measure.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  measure.Succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return measure;
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string LoadAverages() {
  std::ifstream file("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  // If the file cannot be read, all three averages print as 0.00.
  file >> one >> five >> fifteen;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

}  // namespace bench
