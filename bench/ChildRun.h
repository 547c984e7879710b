#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct ChildMeasure {
  bool Succeeded = false;  // started, ended by itself with status 0
  double Seconds = 0;      // wall time from start to end
  double CpuSeconds = 0;   // user and system time of the child and its own children
  double PeakMiB = 0;      // the child's peak resident set (ru_maxrss)
};

// Runs argv[0] (a path, or a name looked up in PATH) with the extra environment and
// waits for it. The child's peak memory is only its own when this process is small:
// Linux carries the parent's peak into a forked child, so the caller must not have
// loaded anything large (the benchmark keeps Firebird in children for that reason).
ChildMeasure RunMeasured(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});

// This process's peak resident set in KiB, from the kernel's own high-water mark (VmHWM);
// -1 when it cannot be read.
long PeakKiB();

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg has them.
std::string LoadAverages();

}  // namespace bench
