/*
 * Wraps FormatDateTime output in typed SQL literals for the schedule statements, and gives the
 * form a scheduled moment takes in the log.
 */
#include "schedule/UnitTarefa.Formatos.h"

std::string SqlTimestamp(TDateTime value) { return "TIMESTAMP '" + FormatTimestampSql(value) + "'"; }
std::string SqlDate(TDateTime value) { return "DATE '" + FormatDateTime("dd.MM.yyyy", value) + "'"; }
std::string SqlTime(TDateTime value) { return "TIME '" + FormatDateTime("hh:mm:ss.zzz", value) + "'"; }

std::string FormatDataAsHora(TDateTime value) { return FormatDateTime("dd/MM/yyyy às hh:mm", value); }
