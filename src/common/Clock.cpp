/*
 * Serves the current local time through one replaceable function read by Now, Date and Time.
 * ScopedClock installs another for its lifetime and restores the previous one on destruction, so
 * nested instances must end in reverse order.
 */
#include "common/Clock.h"

#include <sys/time.h>

#include <ctime>
#include <utility>

namespace {

TDateTime SystemNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

std::function<TDateTime()>& CurrentClock() {
  static std::function<TDateTime()> clock = SystemNow;
  return clock;
}

}  // namespace

TDateTime Now() { return CurrentClock()(); }
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

ScopedClock::ScopedClock(std::function<TDateTime()> clock) : FPrevious(std::move(CurrentClock())) {
  CurrentClock() = std::move(clock);
}

ScopedClock::~ScopedClock() { CurrentClock() = std::move(FPrevious); }
