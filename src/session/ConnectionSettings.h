#pragma once

#include <string>

#include "session/db/TConnection.h"

// What sets a connection's parameters before it opens: the built-in defaults, then the
// connection's own section of Config.ini. On a first run with the databases in place it
// writes Config.ini (readable by its owner only) so the operator sees what is used.
struct TDatabaseSettings {
  std::string Secao;    // "DADOS" or "XML": the section of Config.ini
  std::string Arquivo;  // "DADOS.FDB" or "XML.FDB": the file in PastaBase
};

// Logs as <owner>.<handler>; errors are logged and swallowed, leaving whatever
// parameters were set so far.
void ConfiguraConexao(TConnection& connection, const TDatabaseSettings& settings, const std::string& owner,
                      const std::string& handler);
