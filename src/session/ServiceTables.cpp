/*
 * Creates the service's own tables where the database lacks them: for each entry of a fixed list
 * the system catalog is asked whether a relation of that name exists, and only a missing one gets
 * its CREATE TABLE run.
 */
#include "session/ServiceTables.h"

#include <string>

#include "session/UnitDataBase.Utils.h"
#include "session/db/TConnection.h"
#include "session/db/TQuery.h"

namespace {

struct ServiceTable {
  const char* Name;
  const char* Create;
};

// The same statements as the schema script's, which builds the demo and test databases.
constexpr ServiceTable kServiceTables[] = {
    {"SYSTEM_BACKUP_VERIFICACAO",
     "CREATE TABLE SYSTEM_BACKUP_VERIFICACAO ("
     "ID_BACKUP INTEGER NOT NULL, ID_EQUIPAMENTO INTEGER, ARQUIVO VARCHAR(512), ARQUIVO_SHA256 VARCHAR(64), "
     "ENTRADAS_SHA256 VARCHAR(512), DATAHORA TIMESTAMP, RESULTADO SMALLINT, TENTATIVAS SMALLINT DEFAULT 0 NOT NULL, "
     "TABELAS INTEGER, REGISTROS BIGINT, DURACAO_MS INTEGER, MENSAGEM VARCHAR(1000), "
     "CONSTRAINT PK_SYSTEM_BACKUP_VERIFICACAO PRIMARY KEY (ID_BACKUP))"},
    {"SYSTEM_BACKUP_ALERTA",
     "CREATE TABLE SYSTEM_BACKUP_ALERTA ("
     "ID_EQUIPAMENTO INTEGER NOT NULL, TIPO VARCHAR(40) NOT NULL, ABERTO TIMESTAMP NOT NULL, AVISADO TIMESTAMP, "
     "FECHADO TIMESTAMP, MENSAGEM VARCHAR(1000), "
     "CONSTRAINT PK_SYSTEM_BACKUP_ALERTA PRIMARY KEY (ID_EQUIPAMENTO, TIPO))"},
};

}  // namespace

// The name is compared as the catalog stores it, so it must be in capitals; a null query and one
// without rows both count as absent.
bool ServiceTableExists(TConnection& connection, const char* name) {
  const auto query = SelectSQL(connection, std::string("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '") +
                                               name + "';");
  return query && !query->IsEmpty();
}

void EnsureServiceTables(TConnection& connection) {
  for (const ServiceTable& table : kServiceTables) {
    // Tables are handled in list order; a CREATE that raises stops the loop before the later ones
    // are checked.
    if (ServiceTableExists(connection, table.Name)) continue;
    // DDL commits on its own, apart from any statement the caller has under way.
    UpdateSQL(connection, table.Create);
  }
}
