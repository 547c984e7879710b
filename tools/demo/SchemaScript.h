#pragma once

#include <string>
#include <vector>

namespace demo {

// Splits an SQL script, in the form isql reads, into the statements to send one by one.
// Statements end with the current terminator (";" until a "SET TERM" changes it), outside
// single-quoted strings, double-quoted identifiers and comments. Comments are dropped
// ("--" up to the line end, "/* */" replaced by a blank); each statement comes without its
// terminator and without surrounding blanks. The isql commands SET TERM, SET AUTODDL,
// SET NAMES, SET SQL DIALECT and COMMIT [WORK] are acted on or skipped, never returned,
// since every statement is committed on its own. Text after the last terminator is
// returned as a last statement when it holds more than blanks.
std::vector<std::string> SplitSqlScript(const std::string& text);

}  // namespace demo
