#pragma once

#include <cstdint>
#include <string>

// How much a database holds, as a restore drill reports it: its user tables (not the
// system's, not views) and the sum of their rows.
struct TCensoBanco {
  int Tabelas = 0;
  std::int64_t Registros = 0;
};

// Opens the database file through the embedded engine with the login, counts, and closes
// it. Errors of the database layer (a file that is no database, a refused login) pass as
// EDatabaseError.
TCensoBanco ContaBanco(const std::string& banco, const std::string& usuario, const std::string& senha);
