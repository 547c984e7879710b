#include "support/DatabaseSnapshot.h"

#include "FirebirdDatabase.h"
#include "session/db/FbApi.h"

namespace {

// Each read below attaches on its own. With no other attachment the engine opens the
// database afresh for each, about 50 ms under the sanitizers; one attachment held for the
// whole snapshot keeps it open, and the reads are one per table plus four.
fb::Handle<Firebird::IAttachment> HoldOpen(const std::string& database) {
  fb::Status status;
  Firebird::IXpbBuilder* dpb = fb::Master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB,
                                                                              nullptr, 0);
  fb::Handle<Firebird::IAttachment> attachment;
  try {
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    fb::Handle<Firebird::IProvider> provider(fb::Master()->getDispatcher());
    attachment = fb::Handle<Firebird::IAttachment>(
        provider->attachDatabase(&status, database.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status)));
  } catch (const Firebird::FbException&) {
    // The reads report what is wrong with the database themselves.
  }
  dpb->dispose();
  return attachment;
}

}  // namespace

std::map<std::string, Rows> DatabaseSnapshot(const std::string& database) {
  std::map<std::string, Rows> snapshot;
  const fb::Handle<Firebird::IAttachment> held = HoldOpen(database);
  const Rows tables = demo::QueryRows(database,
                                      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                      "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
  // The columns of every table in one read, each table's in their order.
  std::map<std::string, Rows> columnsOf;
  for (const auto& column : demo::QueryRows(database,
                                      "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE "
                                      "FROM RDB$RELATION_FIELDS RF "
                                      "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                      "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                                      "WHERE R.RDB$SYSTEM_FLAG = 0 AND R.RDB$VIEW_BLR IS NULL "
                                      "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION"))
    columnsOf[column[0]].push_back({column[1], column[2]});
  for (const auto& table : tables) {
    const Rows& columns = columnsOf[table[0]];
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
  // Every generator's value in one row, one column each.
  const Rows generators = demo::QueryRows(database, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                                    "WHERE RDB$SYSTEM_FLAG = 0");
  if (!generators.empty()) {
    std::string select;
    for (const auto& generator : generators)
      select += std::string(select.empty() ? "" : ", ") + "GEN_ID(\"" + generator[0] + "\", 0)";
    const Rows values = demo::QueryRows(database, "SELECT " + select + " FROM RDB$DATABASE");
    for (std::size_t i = 0; i < generators.size(); ++i)
      snapshot["GEN " + generators[i][0]] = Rows{{values.at(0).at(i)}};
  }
  return snapshot;
}
