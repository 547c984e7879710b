#pragma once

#include <map>
#include <string>

#include "support/DadosDatabase.h"

// Every row of every user table (blobs as text), each table in a stable order, and every
// generator's value under "GEN <name>": what a dump, a copy or a restore must give back.
std::map<std::string, Rows> DatabaseSnapshot(const std::string& database);
