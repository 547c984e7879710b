#pragma once

#include <string>
#include <vector>

#include "session/db/TConnection.h"
#include "session/db/TField.h"
#include "session/db/TFieldDef.h"
#include "session/db/TValue.h"

// Rows in memory with named, typed columns and a cursor: the common ground of a query's
// result and a RowSet. Moving past the last row sets Eof; an empty set is at Eof and Bof.
class TDataSet {
 public:
  explicit TDataSet(std::string name) : FName(std::move(name)) {}
  virtual ~TDataSet() = default;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const std::string& Name() const { return FName; }
  bool Active() const { return FActive; }
  const TFieldDefs& FieldDefs() const { return FDefs; }

  int RecordCount() const { return static_cast<int>(FRows.size()); }
  bool IsEmpty() const { return FRows.empty(); }
  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  // 1-based position of the current row; 0 when there is none.
  int RecNo() const { return FRows.empty() ? 0 : FCursor + 1; }
  void SetRecNo(int recNo);

  // Throws EDatabaseError naming the field when the set has no such column.
  TField FieldByName(const std::string& name);
  bool HasField(const std::string& name) const { return FindFieldDef(FDefs, name) >= 0; }
  TField Field(int index);
  int FieldCount() const { return static_cast<int>(FDefs.size()); }

  // Used by TField; the current row's value of a column (null when there is no row).
  const TValue& CurrentValue(int column) const;
  virtual void SetCurrentValue(int column, const TValue& value);

 protected:
  void Load(TResult result);
  void Clear();
  bool HasCurrentRow() const { return !FRows.empty() && FCursor >= 0 && FCursor < RecordCount(); }

  std::string FName;
  bool FActive = false;
  TFieldDefs FDefs;
  std::vector<std::vector<TValue>> FRows;
  int FCursor = 0;
  bool FEof = true;
  bool FBof = true;
};
