#pragma once

#include <string>
#include <vector>

#include "session/db/TConnection.h"
#include "session/db/TRowSet.h"

// Turns a RowSet's pending changes into INSERT, UPDATE and DELETE statements on the
// table its columns were read from, locating rows by the primary key alone. Only
// columns of that table are written; expressions and joined columns are left out.
class RowSetWriter {
 public:
  RowSetWriter(TConnection& connection, const TFieldDefs& fields, const std::string& rowSetName);

  // Throws EDatabaseError with the database's message, or when an update or delete
  // finds no row (it was changed or removed by another program).
  void Write(const TRowSet::TChange& change);

 private:
  std::string Where(std::vector<TValue>& params, const std::vector<TValue>& old) const;

  TConnection& FConnection;
  const TFieldDefs& FFields;
  std::string FRowSetName;
  std::string FTable;
  std::vector<int> FTableColumns;  // indexes of the columns that belong to the table
  std::vector<int> FKeyColumns;
};
