#include "support/Faketime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

const char* const ChildVariable = "TIRSEL_FAKETIME_CHILD";

std::map<std::string, std::function<int()>>& Pieces() {
  static std::map<std::string, std::function<int()>> pieces;
  return pieces;
}

// Runs the piece once gtest has started, so every static of the program is ready and the
// piece may use the fixtures' helpers; the tests themselves never run in the child.
class ChildEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv(ChildVariable);
    if (!name) return;
    const auto piece = Pieces().find(name);
    const int status = piece == Pieces().end() ? 127 : piece->second();
    std::fflush(stdout);
    std::exit(status);
  }
};

[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

}  // namespace

FaketimeChild::FaketimeChild(const std::string& name, std::function<int()> piece) {
  Pieces()[name] = std::move(piece);
}

std::vector<std::pair<std::string, std::string>> FaketimeEnvironment(const std::string& fakeClock,
                                                                   const std::string& asanOptions) {
  return {{"LD_PRELOAD", "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"},
          {"FAKETIME", fakeClock},
          // libfaketime is preloaded ahead of the sanitizer's runtime, which then must not
          // insist on coming first.
          {"ASAN_OPTIONS", asanOptions},
          // Its stat() wrapper takes a semaphore that its own exit handler has already
          // freed when the engine's exit handlers stat files: glibc then aborts ("The futex
          // facility returned an unexpected error code") in about one exit in four. File
          // times need no faking here.
          {"NO_FAKE_STAT", "1"},
          // Timeouts of the engine's threads stay on the real monotonic clock.
          {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
}

ProcessResult RunChildAt(const std::string& name, const std::string& moment,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  ProcessRequest request;
  request.Program = std::filesystem::read_symlink("/proc/self/exe").string();
  // gtest sets up its environments only when some test is selected: the current one.
  request.Arguments = {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  request.Environment = FaketimeEnvironment("@" + moment);
  request.Environment.insert(request.Environment.end(), {{ChildVariable, name}, {"TZ", "America/Sao_Paulo"}});
  request.Environment.insert(request.Environment.end(), environment.begin(), environment.end());
  request.CaptureStdOut = true;
  return RunProcess(request);
}
