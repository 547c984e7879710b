#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProcessRunner.h"

// Runs a piece of the test program in a child process under the faketime package, so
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
