#pragma once

#include <functional>

#include "common/DateTime.h"

// The one place the code asks for the current moment, so tests can fix it.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Replaces the clock for as long as the object lives (tests only); not thread-safe
// against concurrent Now() calls while it is being installed or removed.
class ScopedClock {
 public:
  explicit ScopedClock(std::function<TDateTime()> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::function<TDateTime()> FPrevious;
};
