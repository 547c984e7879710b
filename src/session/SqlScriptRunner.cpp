/*
 * Runs the statements in order on the connection, counting each one that succeeds, and stops at
 * the first EDatabaseError, whose message and statement the result keeps.
 */
#include "session/SqlScriptRunner.h"

#include "session/db/EDatabaseError.h"

TSqlScriptRun RunSqlScript(TConnection& connection, const std::vector<std::string>& statements) {
  TSqlScriptRun run;
  for (const std::string& statement : statements) {
    try {
      connection.Execute(statement);
    } catch (const EDatabaseError& e) {
      run.Error = e.what();
      run.Statement = statement;
      break;
    }
    ++run.Executed;
  }
  return run;
}
