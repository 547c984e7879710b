#pragma once

#include <functional>
#include <string>
#include <vector>

#include "session/db/TDataSet.h"
#include "session/db/TQuery.h"

// Rows read through a query, changed in memory (edit, insert, delete) and written back
// to the query's table with ApplyUpdates. Rows are located by the table's primary key
// alone, with the key values as they were read.
class TRowSet : public TDataSet {
 public:
  enum class TState { Inactive, Browse, Edit, Insert };
  enum class TUpdateKind { Modify, Insert, Delete };
  // One pending change, in the order it was made.
  struct TChange {
    TUpdateKind Kind;
    std::vector<TValue> Old;  // as read (empty for inserts)
    std::vector<TValue> New;  // as posted (empty for deletes)
  };

  explicit TRowSet(std::string name, TQuery* query = nullptr) : TDataSet(std::move(name)), FQuery(query) {}

  // The statement the rows are read with and written back through (borrowed).
  TQuery* Query() const { return FQuery; }
  void SetQuery(TQuery* query) { FQuery = query; }

  // Runs the query and keeps its rows; pending changes are dropped. Throws EDatabaseError.
  void Open();
  void Close();
  TState State() const { return FState; }

  void Edit();
  // A new row at the end; its columns start null.
  void Append();
  void Insert() { Append(); }
  void Post();
  void Cancel();
  void Delete();
  void SetCurrentValue(int column, const TValue& value) override;

  int ChangeCount() const;
  // The pending changes: deletions first, then the changed and new rows in row order.
  std::vector<TChange> Changes() const;

  // Writes the pending changes in one transaction (or in the connection's open one) and
  // stops at the first the database refuses, raising EDatabaseError with its message;
  // then nothing of the batch is kept and the changes stay pending.
  void ApplyUpdates();
  // Runs after each row is written, inside the write-back's transaction.
  std::function<void(TRowSet&, const TChange&)> AfterUpdateRecord;

 private:
  enum class TRowStatus { Unchanged, Modified, Inserted };
  void RequireState(TState state, const char* operation) const;
  void ResetChanges();

  TQuery* FQuery;
  TState FState = TState::Inactive;
  std::vector<TValue> FBeforeEdit;               // the current row when Edit began
  std::vector<TRowStatus> FStatus;               // per visible row
  std::vector<std::vector<TValue>> FAsRead;      // per visible row; empty for a new row
  std::vector<std::vector<TValue>> FDeleted;     // read rows deleted since, as read
};
