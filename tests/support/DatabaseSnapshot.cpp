#include "support/DatabaseSnapshot.h"

#include "FirebirdDatabase.h"

std::map<std::string, Rows> DatabaseSnapshot(const std::string& database) {
  std::map<std::string, Rows> snapshot;
  const Rows tables = demo::QueryRows(database,
                                      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                      "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
  for (const auto& table : tables) {
    const Rows columns = demo::QueryRows(
        database, "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF "
                  "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "WHERE RF.RDB$RELATION_NAME = '" + table[0] + "' ORDER BY RF.RDB$FIELD_POSITION");
    std::string select, order;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string name = "\"" + columns[i][0] + "\"";
      // 261 is a blob: read as text so the rows compare.
      if (i) {
        select += ", ";
        order += ", ";
      }
      select += columns[i][1] == "261" ? "CAST(" + name + " AS VARCHAR(8000))" : name;
      order += std::to_string(i + 1);
    }
    snapshot[table[0]] = demo::QueryRows(database, "SELECT " + select + " FROM \"" + table[0] + "\" ORDER BY " + order);
  }
  for (const auto& generator : demo::QueryRows(database, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                                         "WHERE RDB$SYSTEM_FLAG = 0"))
    snapshot["GEN " + generator[0]] =
        demo::QueryRows(database, "SELECT GEN_ID(\"" + generator[0] + "\", 0) FROM RDB$DATABASE");
  return snapshot;
}
