/*
 * Keeps a query's rows editable in memory. For each visible row it tracks a status and the values
 * as read, and it keeps the read rows deleted since separately. Edit, Append, Post, Cancel and
 * Delete move between the Browse, Edit and Insert states. ApplyUpdates turns the tracked changes
 * into RowSetWriter calls and, on success, makes the current rows the new baseline.
 */
#include "session/db/TRowSet.h"

#include <algorithm>

#include "session/db/EDatabaseError.h"
#include "session/db/RowSetWriter.h"

void TRowSet::Open() {
  if (!FQuery) throw EDatabaseError(FName + ": sem consulta definida");
  // Closing first drops the old rows, state and change lists before the query runs.
  Close();
  Load(FQuery->Run());
  FState = TState::Browse;
  ResetChanges();
}

void TRowSet::Close() {
  Clear();
  FState = TState::Inactive;
  FStatus.clear();
  FAsRead.clear();
  FDeleted.clear();
}

void TRowSet::ResetChanges() {
  // FStatus, FAsRead and FRows stay parallel, one entry per visible row; FAsRead becomes the
  // baseline that Post compares against.
  FStatus.assign(FRows.size(), TRowStatus::Unchanged);
  FAsRead = FRows;
  FDeleted.clear();
}

void TRowSet::RequireState(TState state, const char* operation) const {
  if (FState != state)
    throw EDatabaseError(FName + ": " + operation + (FState == TState::Inactive ? ": RowSet fechado" : ": estado inválido"));
}

void TRowSet::Edit() {
  if (FState == TState::Edit || FState == TState::Insert) return;
  RequireState(TState::Browse, "Edit");
  if (!HasCurrentRow()) throw EDatabaseError(FName + ": Edit: nenhum registro");
  // Saved so that Cancel can put the row back.
  FBeforeEdit = FRows[static_cast<std::size_t>(FCursor)];
  FState = TState::Edit;
}

void TRowSet::Append() {
  // A pending edit or insert is posted before the new row is added.
  if (FState == TState::Edit || FState == TState::Insert) Post();
  RequireState(TState::Browse, "Append");
  FRows.emplace_back(FDefs.size());
  FStatus.push_back(TRowStatus::Inserted);
  // An empty as-read entry keeps FAsRead aligned with FRows for a row that was never read.
  FAsRead.emplace_back();
  FCursor = RecordCount() - 1;
  FEof = FBof = false;
  FState = TState::Insert;
}

void TRowSet::SetCurrentValue(int column, const TValue& value) {
  if (FState != TState::Edit && FState != TState::Insert)
    throw EDatabaseError(FName + ": o registro não está em edição");
  FRows[static_cast<std::size_t>(FCursor)][static_cast<std::size_t>(column)] = value;
}

void TRowSet::Post() {
  if (FState == TState::Edit) {
    const auto row = static_cast<std::size_t>(FCursor);
    if (FStatus[row] != TRowStatus::Inserted)
      FStatus[row] = FRows[row] == FAsRead[row] ? TRowStatus::Unchanged : TRowStatus::Modified;
  }
  if (FState == TState::Edit || FState == TState::Insert) FState = TState::Browse;
}

void TRowSet::Cancel() {
  if (FState == TState::Edit) {
    FRows[static_cast<std::size_t>(FCursor)] = FBeforeEdit;
  } else if (FState == TState::Insert) {
    // The inserted row is the last one, because Append only adds at the end.
    FRows.pop_back();
    FStatus.pop_back();
    FAsRead.pop_back();
    FCursor = std::max(0, RecordCount() - 1);
    FEof = FBof = FRows.empty();
  }
  if (FState != TState::Inactive) FState = TState::Browse;
}

void TRowSet::Delete() {
  RequireState(TState::Browse, "Delete");
  if (!HasCurrentRow()) throw EDatabaseError(FName + ": Delete: nenhum registro");
  const auto row = static_cast<std::size_t>(FCursor);
  // A row appended since the last reset never reached the database, so deleting it leaves nothing
  // to write.
  if (FStatus[row] != TRowStatus::Inserted) FDeleted.push_back(FAsRead[row]);
  FRows.erase(FRows.begin() + FCursor);
  FStatus.erase(FStatus.begin() + FCursor);
  FAsRead.erase(FAsRead.begin() + FCursor);
  // Deleting the last of 3 rows (index 2) moves the cursor to index 1. Other positions keep their
  // index, which now points at the following row.
  if (FCursor >= RecordCount()) FCursor = std::max(0, RecordCount() - 1);
  FEof = FBof = FRows.empty();
}

int TRowSet::ChangeCount() const {
  int count = static_cast<int>(FDeleted.size());
  for (TRowStatus status : FStatus) count += status != TRowStatus::Unchanged;
  return count;
}

std::vector<TRowSet::TChange> TRowSet::Changes() const {
  std::vector<TChange> changes;
  for (const auto& old : FDeleted) changes.push_back({TUpdateKind::Delete, old, {}});
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    if (FStatus[i] == TRowStatus::Modified) changes.push_back({TUpdateKind::Modify, FAsRead[i], FRows[i]});
    if (FStatus[i] == TRowStatus::Inserted) changes.push_back({TUpdateKind::Insert, {}, FRows[i]});
  }
  return changes;
}

void TRowSet::ApplyUpdates() {
  if (FState == TState::Edit || FState == TState::Insert) Post();
  RequireState(TState::Browse, "ApplyUpdates");
  const std::vector<TChange> changes = Changes();
  if (changes.empty()) return;
  TConnection& connection = *FQuery->Connection();
  RowSetWriter writer(connection, FDefs, FName);
  // Joins a transaction the caller already opened; only a transaction started here is committed or
  // rolled back here.
  const bool ownTransaction = !connection.InTransaction();
  if (ownTransaction) connection.StartTransaction();
  try {
    for (const TChange& change : changes) {
      writer.Write(change);
      if (AfterUpdateRecord) AfterUpdateRecord(*this, change);
    }
    if (ownTransaction) connection.Commit();
  } catch (...) {
    if (ownTransaction) connection.Rollback();
    throw;
  }
  // Reached only when every write succeeded; a failure skips this line through the exception, so
  // the changes stay pending.
  ResetChanges();
}
