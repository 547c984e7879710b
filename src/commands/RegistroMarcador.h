#pragma once

#include <string>

class TConnection;

// Writes the day's marker of a file command into SISTEMA_REGISTRO: the prefix followed by
// today's date as yyyyMMdd ("EXECATUALIZACAOARQUIVOS20250310"), the value bound. Database
// errors reach the caller.
void RegistraMarcadorDoDia(TConnection& conexao, const std::string& prefixo);
