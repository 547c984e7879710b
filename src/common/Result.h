#pragma once

#include <string>
#include <system_error>
#include <utility>

// What one of our own helpers (AtomicFile and the like) gives back: success, or failure
// with one sentence saying what failed and why. The service's named operations keep
// returning bool and writing their log lines; they turn a failed Result into a log line
// or an error text of their own with Message().
//
//   if (const Result r = file.Commit(); !r) log.Error(r.Message());
class [[nodiscard]] Result {
 public:
  static Result Ok() { return Result(true, {}); }
  static Result Fail(std::string message) { return Result(false, std::move(message)); }
  // "<what> (<the system's text for error>)", for a failure whose cause is an errno value.
  static Result Fail(const std::string& what, int error) {
    return Result(false, what + " (" + std::system_category().message(error) + ")");
  }

  explicit operator bool() const { return FOk; }
  // Empty on success.
  const std::string& Message() const { return FMessage; }

 private:
  Result(bool ok, std::string message) : FOk(ok), FMessage(std::move(message)) {}

  bool FOk;
  std::string FMessage;
};
