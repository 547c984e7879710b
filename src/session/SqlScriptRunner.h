#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/db/TConnection.h"

// How a script's run ended.
struct TSqlScriptRun {
  std::size_t Executed = 0;  // statements that ran through
  std::string Error;         // the database's message, empty when every statement ran
  std::string Statement;     // the statement that failed
  bool Ok() const { return Error.empty(); }
};

// Runs the statements (as ReadSqlScript or SplitSqlScript gives them) on the connection
// in order, opening it when closed. Each statement commits on its own unless the
// connection has a transaction open, so later statements see what earlier ones made.
// The first refused statement (or a failed connect) stops the run; the statements before
// it stay. Database errors are reported, never thrown.
TSqlScriptRun RunSqlScript(TConnection& connection, const std::vector<std::string>& statements);
