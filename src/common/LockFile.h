#pragma once

#include <string>

#include "common/UniqueFd.h"

// An advisory lock on a file of its own, held for as long as the object lives: how
// processes that share a folder agree that one of them at a time does something. The
// file is made when missing and left in place; only the lock counts, and the system
// drops it with its holder, so a crash leaves nothing to clean up. Child processes do
// not inherit it.
class LockFile {
 public:
  enum class TState { Held, Busy, Failed };

  // Tries once, without waiting.
  explicit LockFile(const std::string& path);

  TState State() const { return FState; }
  const std::string& Path() const { return FPath; }
  // Failed: what failed and why.
  const std::string& Error() const { return FError; }

 private:
  std::string FPath;
  UniqueFd FFd;
  TState FState = TState::Failed;
  std::string FError;
};
