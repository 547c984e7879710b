#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/db/TDataSet.h"

// A statement on a connection. Open runs it as a SELECT and keeps every row it returns
// (read-only); ExecSQL runs any other statement. The connection is borrowed.
class TQuery : public TDataSet {
 public:
  explicit TQuery(std::string name, TConnection* connection = nullptr)
      : TDataSet(std::move(name)), FConnection(connection) {}

  TConnection* Connection() const { return FConnection; }
  void SetConnection(TConnection* connection) { FConnection = connection; }
  const std::string& SQL() const { return FSQL; }
  void SetSQL(const std::string& sql) { FSQL = sql; }

  // Throws EDatabaseError: no connection, a failed connect, a refused statement.
  void Open(const std::vector<TValue>& params = {});
  void Close() { Clear(); }
  // Returns how many rows the statement changed.
  std::int64_t ExecSQL(const std::vector<TValue>& params = {});
  // Runs the text and hands back the whole result, leaving this query as it was.
  TResult Run(const std::vector<TValue>& params = {});

 private:
  TConnection& RequireConnection() const;

  TConnection* FConnection;
  std::string FSQL;
};
