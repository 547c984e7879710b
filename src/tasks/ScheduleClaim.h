#pragma once

#include <string>

#include "common/LockFile.h"

// The claim on this computer's schedule for one tick, from row generation to the row's
// stamp: while one process holds it no other works the schedule, whatever program folder
// it runs from, so a row is never run twice and never made twice. The lock file
// "<database file>.agendamento.lock" lies beside the data database when that file is on
// this computer, where every program folder reaching the file finds it; otherwise, or
// when it cannot be made there, "DADOS.FDB.agendamento.lock" in the Base folder.
LockFile ClaimSchedule(const std::string& database);
