/*
 * Turns RowSet changes into statements against a single table. The constructor takes the first
 * column with both a relation and a source column as the table, and keeps every column of that
 * table. It maps each primary key column to a RowSet column and refuses a RowSet lacking any of
 * them. Write quotes names and binds values through markers. It checks that each update or delete
 * hits exactly one row.
 */
#include "session/db/RowSetWriter.h"

#include "session/db/EDatabaseError.h"

namespace {

// Double quotes keep the name exactly as stored, case included.
std::string Quoted(const std::string& identifier) { return "\"" + identifier + "\""; }

}  // namespace

RowSetWriter::RowSetWriter(TConnection& connection, const TFieldDefs& fields, const std::string& rowSetName)
    : FConnection(connection), FFields(fields), FRowSetName(rowSetName) {
  for (const TFieldDef& def : fields)
    if (!def.Relation.empty() && !def.Origin.empty()) {
      FTable = def.Relation;
      break;
    }
  if (FTable.empty()) throw EDatabaseError(FRowSetName + ": não há tabela para gravar");
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Relation == FTable && !fields[i].Origin.empty()) FTableColumns.push_back(static_cast<int>(i));

  // Key columns come in their key order; a table with no primary key leaves FKeyColumns empty and
  // is refused below.
  for (const std::string& key : FConnection.PrimaryKey(FTable)) {
    int found = -1;
    for (int column : FTableColumns)
      if (FFields[static_cast<std::size_t>(column)].Origin == key) found = column;
    if (found < 0) throw EDatabaseError(FRowSetName + ": a chave " + key + " de " + FTable + " não está no RowSet");
    FKeyColumns.push_back(found);
  }
  if (FKeyColumns.empty()) throw EDatabaseError(FRowSetName + ": a tabela " + FTable + " não tem chave primária");
}

// Rows are located by old key values, so a change to the key itself still finds its row. Each key
// adds one marker and one parameter after any SET values.
std::string RowSetWriter::Where(std::vector<TValue>& params, const std::vector<TValue>& old) const {
  std::string where;
  for (int column : FKeyColumns) {
    where += (where.empty() ? " WHERE " : " AND ") + Quoted(FFields[static_cast<std::size_t>(column)].Origin) + " = ?";
    params.push_back(old[static_cast<std::size_t>(column)]);
  }
  return where;
}

void RowSetWriter::Write(const TRowSet::TChange& change) {
  std::string sql;
  std::vector<TValue> params;
  switch (change.Kind) {
    case TRowSet::TUpdateKind::Insert: {
      std::string columns, markers;
      for (int column : FTableColumns) {
        const TValue& value = change.New[static_cast<std::size_t>(column)];
        if (value.IsNull()) continue;  // left to the table's defaults and triggers
        columns += (columns.empty() ? "" : ", ") + Quoted(FFields[static_cast<std::size_t>(column)].Origin);
        markers += markers.empty() ? "?" : ", ?";
        params.push_back(value);
      }
      sql = "INSERT INTO " + Quoted(FTable) + (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + markers + ")");
      break;
    }
    case TRowSet::TUpdateKind::Modify: {
      std::string assignments;
      for (int column : FTableColumns) {
        const auto index = static_cast<std::size_t>(column);
        // Only differing columns are set; if none differ, nothing is executed.
        if (change.New[index] == change.Old[index]) continue;
        assignments += (assignments.empty() ? "" : ", ") + Quoted(FFields[index].Origin) + " = ?";
        params.push_back(change.New[index]);
      }
      if (assignments.empty()) return;
      sql = "UPDATE " + Quoted(FTable) + " SET " + assignments + Where(params, change.Old);
      break;
    }
    case TRowSet::TUpdateKind::Delete:
      sql = "DELETE FROM " + Quoted(FTable) + Where(params, change.Old);
      break;
  }
  const TResult result = FConnection.Execute(sql, params);
  // An insert's count is not checked. For update and delete, any count but 1 means the old key
  // matched no row.
  if (change.Kind != TRowSet::TUpdateKind::Insert && result.RowsAffected != 1)
    throw EDatabaseError("Registro não encontrado ou alterado por outro usuário (" + FTable + ")");
}
