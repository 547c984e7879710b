#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"

// Appends one line to the day's log, "Log/<executable name><yyyyMMdd>.log" beside the
// executable: the moment "dd/MM/yyyy hh:mm:ss.zzz", ": ", then the text, CR LF.
// "--" becomes 75 dashes; a text ending with ":" is an entry line and is filled with
// dashes to 75 columns. Every control character in the text (C0 such as CR, LF and ESC,
// DEL, and C1 as UTF-8) is written as "?", so one call writes exactly one line. Lines
// from several threads are written one at a time and each is on disk before the call
// returns. Never throws: a line that cannot be written is lost.
void AdicionaLog(const std::string& linha);

// One entry written on several lines under one moment: each text as AdicionaLog treats
// it, the texts joined by CR LF. For the entries that span lines on purpose, so that a
// line break inside a value never does.
void AdicionaLogEmLinhas(const std::vector<std::string>& linhas);

// Also writes every line to standard output (a service run in a terminal).
void EspelhaLogNoTerminal(bool ativo);

// The path of the day's log file for a moment.
std::string ArquivoLog(TDateTime momento);
