/*
 * Wraps TQuery and TConnection so callers pass whole statements and get back an open query, a
 * filled RowSet or a new generator value. It also offers text helpers that read a RowSet. Named
 * markers are converted by PositionalMarkers and bound in order. The RowSet form logs and absorbs
 * std::exception errors, while the other helpers let errors propagate.
 */
#include "session/UnitDataBase.Utils.h"

#include <cctype>
#include <exception>

#include "common/TextHelpers.h"
#include "runtime/Log.h"
#include "session/db/EDatabaseError.h"
#include "session/db/SqlMarkers.h"

namespace {

// Allows only letters, digits, "_" and "$", so the generator name spliced unquoted into NovoID's
// statement cannot carry quotes, spaces or separators.
bool IsIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '$') return false;
  return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Resuming after the inserted text stops a replacement that contains the search text from being
  // rescanned: replacing "[A]" by "x[A]" in "[A][A]" gives "x[A]x[A]".
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

}  // namespace

std::unique_ptr<TQuery> SelectSQL(TConnection& connection, const std::string& sql) {
  if (Blank(sql)) return nullptr;
  auto query = std::make_unique<TQuery>("Qry", &connection);
  query->SetSQL(sql);
  query->Open();
  return query;
}

std::unique_ptr<TQuery> SelectSQL(TConnection& connection, const std::string& sql, const std::vector<TValue>& values) {
  if (Blank(sql)) return nullptr;
  auto query = std::make_unique<TQuery>("Qry", &connection);
  query->SetSQL(PositionalMarkers(sql));
  query->Open(values);
  return query;
}

bool SelectSQL(TRowSet& rowSet, TQuery& query, const std::string& sql, bool open) {
  AdicionaLog("DataBase.Utils.SelectSQLCDSFD:");
  bool result = false;
  try {
    // Both are closed before the statement changes, so the RowSet does not keep rows from the
    // previous statement.
    rowSet.Close();
    query.Close();
    query.SetSQL(sql);
    rowSet.SetQuery(&query);
    AdicionaLog(sql);
    result = true;
    if (open) {
      rowSet.Open();
      // With open set, success means the RowSet ended up active. With open false, it is true once
      // the statement is set.
      result = rowSet.Active();
    }
    AdicionaLog(std::string("DataBase.Utils.SelectSQLCDSFD = ") + (result ? "Sim" : "Não") + ";");
  } catch (const std::exception& e) {
    // Closed on failure so that a half-opened RowSet is not left active.
    rowSet.Close();
    result = false;
    AdicionaLog("-Erro = " + std::string(e.what()) + ";");
  }
  AdicionaLog("DataBase.Utils.SelectSQLCDSFD;");
  return result;
}

std::unique_ptr<TQuery> UpdateSQL(TConnection& connection, const std::string& sql, bool exec) {
  if (Blank(sql)) return nullptr;
  auto query = std::make_unique<TQuery>("Qry", &connection);
  query->SetSQL(sql);
  if (exec) query->ExecSQL();
  return query;
}

void UpdateSQL(TConnection& connection, const std::string& sql, const std::vector<TValue>& values) {
  if (Blank(sql)) return;
  connection.Execute(PositionalMarkers(sql), values);
}

std::int64_t NovoID(TConnection& connection, const std::string& generator, int increment) {
  if (!IsIdentifier(generator)) throw EDatabaseError("Nome de gerador inválido: " + generator);
  const auto query =
      SelectSQL(connection, "SELECT GEN_ID(" + generator + "," + std::to_string(increment) + ") FROM RDB$DATABASE;");
  return query->Field(0).AsLargeInt();
}

std::string RetornaInSQL(TDataSet& rowSet, const std::string& column, const std::string& separator,
                         const std::string& text) {
  if (!rowSet.Active()) return text;
  // The current row is saved and restored because the loop moves the cursor. An open RowSet with
  // no rows gives empty text, not text.
  const int current = rowSet.RecNo();
  std::string list;
  bool first = true;
  for (rowSet.First(); !rowSet.Eof(); rowSet.Next()) {
    list += (first ? "" : separator) + rowSet.FieldByName(column).AsString();
    first = false;
  }
  rowSet.SetRecNo(current);
  return list;
}

bool DefineConexao(TDataModule& module, TConnection* dados, TConnection* xml) {
  for (TQuery* query : module.Queries()) {
    query->SetConnection(dados);
    // Every query first gets the data connection. Only the one named exactly "QryXml" is then
    // moved to the XML connection; with xml null it stays on the data connection.
    if (xml && query->Name() == "QryXml") query->SetConnection(xml);
  }
  return true;
}

std::string MensagemComDados(const std::string& templateText, TDataSet& rowSet) {
  std::string text = templateText;
  for (int i = 0; i < rowSet.FieldCount(); ++i) {
    TField field = rowSet.Field(i);
    std::string value;
    // A null field becomes empty text, so its placeholder disappears from the message.
    if (!field.IsNull()) {
      switch (field.Def().Type) {
        case TFieldType::Float:
        case TFieldType::Decimal: value = FloatToStr(field.AsFloat()); break;
        case TFieldType::TimeStamp: value = FormatDataHora(field.AsDateTime()); break;
        default: value = field.AsString();
      }
    }
    ReplaceAll(text, "[" + field.FieldName() + "]", value);
  }
  return text;
}
