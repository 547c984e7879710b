#pragma once

#include <string>
#include <vector>

// Reads an SQL script in the form isql reads into the statements to send one by one.
// Statements end with the current terminator (";" until a "SET TERM" changes it), outside
// single-quoted strings, double-quoted identifiers and comments. Comments are dropped
// ("--" up to the line end, "/* */" replaced by a blank); each statement comes without its
// terminator and without surrounding blanks. The isql commands SET TERM, SET AUTODDL,
// SET NAMES, SET SQL DIALECT and COMMIT [WORK] are acted on or skipped, never returned,
// since every statement is committed on its own.
struct TSqlScript {
  std::vector<std::string> Statements;
  // Why the script cannot be run as it stands, empty when every part of it was understood:
  // text after the last terminator, a SET TERM without its new terminator, or an isql
  // command that is not carried out here (SHOW, INPUT, SET LIST, CONNECT, ...). The
  // statements read up to that point are kept.
  std::string Error;
  bool Valid() const { return Error.empty(); }
};
TSqlScript ReadSqlScript(const std::string& text);

// The lenient reading for the project's own schema scripts: text after the last terminator
// is returned as a last statement when it holds more than blanks, and an isql command that
// is not carried out here is returned as a statement, for the database to refuse.
std::vector<std::string> SplitSqlScript(const std::string& text);
