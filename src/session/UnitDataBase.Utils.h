#pragma once

// The helpers through which all database work goes. Statements are whole texts built by
// the caller (text values through QuotedStr, moments as TIMESTAMP literals); the
// helpers send them as they are.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/TDataModule.h"
#include "session/db/TConnection.h"
#include "session/db/TQuery.h"
#include "session/db/TRowSet.h"

// A new open query with the statement's result, owned by the caller; none for a blank
// statement. Errors (a failed connect too) raise EDatabaseError.
std::unique_ptr<TQuery> SelectSQL(TConnection& connection, const std::string& sql);
// The same with named markers (":NAME"), binding the values in the markers' order.
std::unique_ptr<TQuery> SelectSQL(TConnection& connection, const std::string& sql, const std::vector<TValue>& values);

// Reads the statement into the RowSet through the query, logging the statement. With
// open false the RowSet stays closed with the statement set. False when it failed: the
// error is logged and the RowSet is closed.
bool SelectSQL(TRowSet& rowSet, TQuery& query, const std::string& sql, bool open = true);

// A new query holding the statement, run when exec is set; none for a blank statement.
// A refused statement raises EDatabaseError.
std::unique_ptr<TQuery> UpdateSQL(TConnection& connection, const std::string& sql, bool exec = true);

// Runs a statement with named markers (":NAME"), binding the values in the markers'
// order of appearance. A blank statement does nothing.
void UpdateSQL(TConnection& connection, const std::string& sql, const std::vector<TValue>& values);

// The generator's next value after adding the increment. The generator name must be an
// identifier of the program's own (letters, digits, "_", "$"); anything else raises.
std::int64_t NovoID(TConnection& connection, const std::string& generator, int increment = 1);

// The column's values of every row joined by the separator ("1, 5, 9" for an IN clause);
// the current row is kept. A closed RowSet gives the text passed in.
std::string RetornaInSQL(TDataSet& rowSet, const std::string& column, const std::string& separator,
                         const std::string& text = "");

// Attaches every query of the module to the data connection, and the one named exactly
// "QryXml" to the XML connection when there is one. Always true.
bool DefineConexao(TDataModule& module, TConnection* dados, TConnection* xml);

// The template with every "[FIELD]" replaced by that field's value at the current row;
// placeholders that name no field stay.
std::string MensagemComDados(const std::string& templateText, TDataSet& rowSet);
