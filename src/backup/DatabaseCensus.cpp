/*
 * Counts a database file's user tables and their rows through a local connection: one query lists
 * the tables from RDB$RELATIONS, then one COUNT(*) per table adds to the totals.
 */
#include "backup/DatabaseCensus.h"

#include <vector>

#include "session/db/TConnection.h"

namespace {

// A quoted identifier: a table name may hold any character, a double quote doubled.
std::string Identificador(const std::string& nome) {
  std::string texto = "\"";
  for (const char c : nome) {
    // Doubling the quote keeps a name such as a"b as the single identifier "a""b".
    if (c == '"') texto += '"';
    texto += c;
  }
  texto += '"';
  return texto;
}

std::string SemBrancosFinais(std::string texto) {
  while (!texto.empty() && texto.back() == ' ') texto.pop_back();
  return texto;
}

}  // namespace

TCensoBanco ContaBanco(const std::string& banco, const std::string& usuario, const std::string& senha) {
  TConnection conexao("ConCenso");
  conexao.Params().Add("Database=" + banco);
  conexao.Params().Add("User_Name=" + usuario);
  conexao.Params().Add("Password=" + senha);
  conexao.Params().Add("Protocol=Local");
  conexao.Params().Add("CharacterSet=UTF8");
  const TResult tabelas = conexao.Execute(
      "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
      "ORDER BY RDB$RELATION_NAME");
  TCensoBanco censo;
  for (const std::vector<TValue>& linha : tabelas.Rows) {
    const TResult contagem =
        conexao.Execute("SELECT COUNT(*) FROM " + Identificador(SemBrancosFinais(linha.front().AsString())));
    ++censo.Tabelas;
    censo.Registros += contagem.Rows.front().front().AsInt64();
  }
  conexao.Close();
  return censo;
}
