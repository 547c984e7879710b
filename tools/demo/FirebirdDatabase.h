#pragma once

#include <string>
#include <vector>

// Builds and reads Firebird databases through the embedded engine: a plain file path, no
// server, user SYSDBA. Every failure throws std::runtime_error with Firebird's own message
// and, where there was one, the statement that failed.
namespace demo {

// Creates an empty database file (SQL dialect 3, page size 8192) whose default character
// set is charset. Fails when the file already exists. Without forced writes, the engine
// leaves its page writes to the system's cache instead of waiting for the disk on each.
void CreateDatabase(const std::string& path, const std::string& charset = "WIN1252", bool forcedWrites = true);

// Runs an SQL script (UTF-8 text, split by SplitSqlScript and run by RunSqlScript) against an existing database,
// committing each statement, so later statements see the tables earlier ones made. A
// failing statement stops the script; the statements before it stay committed.
void RunScript(const std::string& databasePath, const std::string& scriptText);
void RunScriptFile(const std::string& databasePath, const std::string& scriptPath);

// Every row of a SELECT, every column as text: numbers and moments as Firebird casts them
// to text (a timestamp reads "2024-01-31 22:00:00.0000"), NULL as empty text, character
// columns as UTF-8. Blob columns must be cast to VARCHAR in the statement.
std::vector<std::vector<std::string>> QueryRows(const std::string& databasePath, const std::string& select);

}  // namespace demo
