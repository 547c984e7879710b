/*
 * Checks EnsureServiceTables on the DADOS connection: it creates the backup tables that are absent
 * and keeps present ones with their rows, and a second run in a row changes nothing.
 */
#include "session/ServiceTables.h"

#include <gtest/gtest.h>

#include "session/UnitDataBase.Utils.h"
#include "session/db/TQuery.h"
#include "support/SessionFixture.h"

namespace {

class ServiceTablesTest : public SessionFixture {
 protected:
  ServiceTablesTest() : SessionFixture(false) {}
  int Count(const char* table) {
    return SelectSQL(Session.ConDADOS, std::string("SELECT COUNT(*) AS N FROM ") + table + ";")->FieldByName("N").AsInteger();
  }
};

// The product's own database has neither table; a rerun must keep the rows there.
TEST_F(ServiceTablesTest, MissingTablesAreCreatedAndPresentOnesKeptWithTheirRows) {
  // Dropping one table and seeding the other exercises both the create branch and the keep branch.
  UpdateSQL(Session.ConDADOS, "DROP TABLE SYSTEM_BACKUP_ALERTA;");
  UpdateSQL(Session.ConDADOS, "INSERT INTO SYSTEM_BACKUP_VERIFICACAO (ID_BACKUP) VALUES (7);");

  EnsureServiceTables(Session.ConDADOS);
  EnsureServiceTables(Session.ConDADOS);

  EXPECT_EQ(Count("SYSTEM_BACKUP_VERIFICACAO"), 1);
  // The insert succeeds only if the recreated table has these columns.
  UpdateSQL(Session.ConDADOS, "INSERT INTO SYSTEM_BACKUP_ALERTA (ID_EQUIPAMENTO, TIPO, ABERTO) "
                              "VALUES (1, 'BackupFalhou', CURRENT_TIMESTAMP);");
  EXPECT_EQ(Count("SYSTEM_BACKUP_ALERTA"), 1);
}

}  // namespace
