#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/db/TConnectionParams.h"
#include "session/db/TFieldDef.h"
#include "session/db/TValue.h"

// What a statement gave back: its columns and rows (a SELECT, or the row of a RETURNING
// clause), and how many rows it changed.
struct TResult {
  TFieldDefs Fields;
  std::vector<std::vector<TValue>> Rows;
  std::int64_t RowsAffected = 0;
};

// One connection to a Firebird database through Firebird's own client library.
//
// Parameters (driver parameter lines): "Database" (file path), "User_Name", "Password",
// "Protocol", "Server", "Port", "CharacterSet", "ConnectTimeout" (seconds a server may
// take to be reached and to answer the attach). "Protocol=Local" opens the file through
// the embedded engine, no server needed; "Protocol=TCPIP" reaches a Firebird server as
// "Server/Port:Database" ("Server:Database" without a port). Text is UTF-8 in the
// program and is converted to and from "CharacterSet" (default WIN1252) at the connection.
//
// The connection opens on demand: the first statement on a closed connection calls
// BeforeConnect (which sets the parameters) and attaches. Each statement commits on its
// own unless StartTransaction opened a transaction. A connection whose attachment was
// lost is closed by the failing statement, so the next one reconnects from scratch.
// A failed attach is tried once until Close: later statements fail at once with the same
// error, so an unreachable server costs one wait, not one per statement.
// Errors are EDatabaseError with the database's message.
class TConnection {
 public:
  explicit TConnection(std::string name);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  const std::string& Name() const { return FName; }
  TConnectionParams& Params() { return FParams; }
  const TConnectionParams& Params() const { return FParams; }
  std::function<void(TConnection&)> BeforeConnect;

  bool Connected() const;
  void Open();
  // Closing a closed connection does nothing; an open transaction is rolled back.
  void Close();

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Runs one statement; "?" markers take the values in order.
  TResult Execute(const std::string& sql, const std::vector<TValue>& params = {});

  // The primary key columns of a table, in key order (cached while connected).
  std::vector<std::string> PrimaryKey(const std::string& table);

 private:
  class Attachment;
  std::string FName;
  TConnectionParams FParams;
  std::unique_ptr<Attachment> FAttachment;
  std::string FAttachError;  // why the last attach failed, until Close
  std::map<std::string, std::vector<std::string>> FPrimaryKeys;
};
