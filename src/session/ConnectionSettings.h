#pragma once

#include <string>

#include "runtime/LogLines.h"
#include "session/db/TConnection.h"

// What sets a connection's parameters before it opens: the built-in defaults, then the
// connection's own section of Config.ini. On a first run with the databases in place the
// session's handlers write Config.ini (readable by its owner only) so the operator sees
// what is used.
struct TDatabaseSettings {
  std::string Secao;    // "DADOS", "XML" or "ONE": the section of Config.ini
  std::string Arquivo;  // "DADOS.FDB", "XML.FDB" or "ONE.FDB": the file in PastaBase
  // Whether a first run writes Config.ini. Only the session's connections do: the file
  // then holds the DADOS and XML sections, and a module that opens first must not
  // create it without them.
  bool RegistraConfigIni = true;
};

// Logs as <owner>.<handler>; errors are logged and swallowed, leaving whatever
// parameters were set so far.
void ConfiguraConexao(TConnection& connection, const TDatabaseSettings& settings, const std::string& owner,
                      const std::string& handler);

// The steps of ConfiguraConexao after its "-Configura: Parâmetro(s) padrão;" line, for a
// handler that writes its own entry, result and error lines: clears the parameters, adds
// the defaults and the section's non-empty keys, logging on log. Throws on failure.
void DefineParametrosConexao(TConnectionParams& params, const TDatabaseSettings& settings, const LogScope& log);
