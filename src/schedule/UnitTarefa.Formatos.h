#pragma once

#include <string>

#include "common/DateTime.h"

// How moments are written into schedule statements and log lines.

// SQL literals: TIMESTAMP 'dd.MM.yyyy hh:mm:ss.zzz', DATE 'dd.MM.yyyy', TIME 'hh:mm:ss.zzz'.
std::string SqlTimestamp(TDateTime value);
std::string SqlDate(TDateTime value);
std::string SqlTime(TDateTime value);

// "dd/MM/yyyy às hh:mm", the form of scheduled moments in the log.
std::string FormatDataAsHora(TDateTime value);
