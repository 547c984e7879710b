/*
 * Builds the day's marker from the prefix and today's yyyyMMdd, then inserts it into
 * SISTEMA_REGISTRO as a bound parameter.
 */
#include "commands/RegistroMarcador.h"

#include "common/Clock.h"
#include "session/UnitDataBase.Utils.h"

void RegistraMarcadorDoDia(TConnection& conexao, const std::string& prefixo) {
  std::string registro = prefixo;
  registro.append(FormatYyyyMMdd(Date()));
  UpdateSQL(conexao, "INSERT INTO SISTEMA_REGISTRO (REGISTRO) VALUES (:REGISTRO); ", {TValue(registro)});
}
