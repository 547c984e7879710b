#pragma once

#include "service/UnitService.h"

// Runs the service until a stop request: the timer fires a tick every Temporizador
// milliseconds after the previous one ended (the first one interval after start), each
// tick on a worker thread so that requests keep arriving; a stop or pause that arrives
// during a tick waits for it to end, and the status says so. Reports ready, status and
// stopping to systemd when started by it. Returns the process's exit status.
int RunServiceLoop(TTirselBackup& service);

// One tick now, for operators and the demo. Returns 0, or 1 when the tick raised an
// error or could not reach the data database (missing, locked, unreachable).
int RunOnce(TTirselBackup& service);
