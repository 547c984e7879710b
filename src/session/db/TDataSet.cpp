/*
 * Holds a loaded result as rows plus a cursor index, with separate Eof and Bof flags. Load
 * replaces the rows and rewinds, the move methods adjust cursor and flags together, and TField
 * objects read and write the cursor row through CurrentValue and SetCurrentValue.
 */
#include "session/db/TDataSet.h"

#include "session/db/EDatabaseError.h"

void TDataSet::Load(TResult result) {
  FDefs = std::move(result.Fields);
  FRows = std::move(result.Rows);
  FActive = true;
  First();
}

// The field definitions are kept; only the rows, cursor and flags are reset.
void TDataSet::Clear() {
  FActive = false;
  FRows.clear();
  FCursor = 0;
  FEof = FBof = true;
}

void TDataSet::First() {
  FCursor = 0;
  FBof = true;
  FEof = FRows.empty();
}

// On the last row the cursor stays put and only Eof is set: with 3 rows and the cursor on index 2,
// Next leaves it on 2 with Eof true.
void TDataSet::Next() {
  if (FCursor + 1 < RecordCount()) {
    ++FCursor;
    FBof = false;
  } else {
    FEof = true;
  }
}

void TDataSet::Prior() {
  if (FCursor > 0) {
    --FCursor;
    FEof = false;
  } else {
    FBof = true;
  }
}

// Eof is set even when rows exist, so a loop that tests Eof after Last ends at once.
void TDataSet::Last() {
  FCursor = FRows.empty() ? 0 : RecordCount() - 1;
  FEof = true;
  FBof = FRows.empty();
}

void TDataSet::SetRecNo(int recNo) {
  // An out-of-range number is ignored, and cursor and flags stay as they were.
  if (recNo < 1 || recNo > RecordCount()) return;
  FCursor = recNo - 1;
  FEof = FBof = false;
}

TField TDataSet::FieldByName(const std::string& name) {
  const int index = FindFieldDef(FDefs, name);
  if (index < 0) throw EDatabaseError(FName + ": Field '" + name + "' not found");
  return TField(*this, index);
}

TField TDataSet::Field(int index) {
  if (index < 0 || index >= FieldCount()) throw EDatabaseError(FName + ": Field index out of range");
  return TField(*this, index);
}

const TValue& TDataSet::CurrentValue(int column) const {
  // A shared static null stands in when there is no row, so callers always get a reference.
  static const TValue null;
  return HasCurrentRow() ? FRows[static_cast<std::size_t>(FCursor)][static_cast<std::size_t>(column)] : null;
}

// The base set refuses every write; TRowSet overrides this to accept writes while editing.
void TDataSet::SetCurrentValue(int, const TValue&) {
  throw EDatabaseError(FName + ": Cannot modify a read-only dataset");
}
