/*
 * Zeroes the core-size limit and clears the dumpable flag, so no core is written.
 */
#include "platform/CoreDump.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void DesativaCoreDump() {
  const rlimit zero{0, 0};
  ::setrlimit(RLIMIT_CORE, &zero);
  ::prctl(PR_SET_DUMPABLE, 0);
}
