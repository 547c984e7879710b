#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProcessRunner.h"

// The variables that run a program under libfaketime (package faketime), its clock set by
// fakeClock, libfaketime's FAKETIME value ("@2024-05-10 07:30:00": from that local moment
// on at the normal pace). The library is preloaded directly: the faketime command keeps a
// semaphore named after its process id and refuses to start ("sem_open: File exists")
// when an earlier run that was killed left one behind under the same id.
std::vector<std::pair<std::string, std::string>> FaketimeEnvironment(
    const std::string& fakeClock, const std::string& asanOptions = "verify_asan_link_order=0");

// Runs a piece of the test program in a child process under libfaketime, so
// the program's clock and the embedded engine's CURRENT_DATE and CURRENT_TIME show the
// same faked moment. The child is the test program itself, started again with the
// piece's name in its environment; it runs the piece instead of the tests and exits
// with the piece's result as its status.

// Registers a piece under a name; define one at namespace scope of a test file.
class FaketimeChild {
 public:
  FaketimeChild(const std::string& name, std::function<int()> piece);
};

// Runs the named piece at the local moment ("2024-05-10 07:30:00", zone
// America/Sao_Paulo), from where the clock goes on at its normal pace. environment is
// added to the child's. Called from inside a running test.
ProcessResult RunChildAt(const std::string& name, const std::string& moment,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});
