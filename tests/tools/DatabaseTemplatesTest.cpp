/*
 * Tests demo::CreateDatabaseFromScripts. It builds a database from a list of SQL scripts, or, when
 * given a templates folder, builds one template there and gives each caller its own copy.
 * TemplatesIn counts the templates, Script writes scripts into a TempFolder, and demo::QueryRows
 * and demo::RunScript inspect the results. The tests check that copies are separate databases,
 * that edited script text gets a new template, that failures leave nothing behind, and that
 * concurrent callers share one template.
 */
#include "DatabaseTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FirebirdDatabase.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

int TemplatesIn(const std::string& folder) {
  int count = 0;
  // Each comparison adds its bool, 0 or 1. directory_iterator does not enter subfolders and throws
  // if the folder does not exist.
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".fdb";
  return count;
}

class DatabaseTemplatesTest : public ::testing::Test {
 protected:
  // Returns the full path so tests can pass it straight to the builder.
  std::string Script(const std::string& name, const std::string& text) const {
    WriteFileText(Folder.Path() + name, text);
    return Folder.Path() + name;
  }
  std::string Templates() const { return Folder.Path() + "modelos"; }

  TempFolder Folder;
};

TEST_F(DatabaseTemplatesTest, EachCopyHoldsWhatTheScriptsMakeWithoutForcedWritesAndIsADatabaseOfItsOwn) {
  const std::vector<std::string> scripts{Script("a.sql", "CREATE TABLE A (X INTEGER);\n"),
                                         Script("b.sql", "INSERT INTO A VALUES (7);\n")};
  const std::string first = Folder.Path() + "UM.FDB", second = Folder.Path() + "DOIS.FDB";
  const std::string direct = Folder.Path() + "DIRETO.FDB";

  demo::CreateDatabaseFromScripts(first, scripts, Templates());
  demo::CreateDatabaseFromScripts(second, scripts, Templates());
  // An empty templates folder builds directly from the scripts. This direct build keeps forced
  // writes on (1), while the template copy has them off (0).
  demo::CreateDatabaseFromScripts(direct, scripts, "");
  // The row added to first must not show up in second, which proves the copies share no file.
  demo::RunScript(first, "INSERT INTO A VALUES (8);\n");

  EXPECT_EQ(TemplatesIn(Templates()), 1);
  EXPECT_EQ(demo::QueryRows(first, "SELECT X FROM A ORDER BY X"), (Rows{{"7"}, {"8"}}));
  EXPECT_EQ(demo::QueryRows(second, "SELECT X FROM A ORDER BY X"), (Rows{{"7"}}));
  EXPECT_EQ(demo::QueryRows(direct, "SELECT X FROM A ORDER BY X"), (Rows{{"7"}}));
  EXPECT_EQ(demo::QueryRows(second, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), (Rows{{"WIN1252"}}));
  EXPECT_EQ(demo::QueryRows(second, "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), (Rows{{"0"}}));
  EXPECT_EQ(demo::QueryRows(direct, "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), (Rows{{"1"}}));
}

TEST_F(DatabaseTemplatesTest, AnEditedScriptIsNeverServedTheOldTemplate) {
  const std::string script = Script("a.sql", "CREATE TABLE A (X INTEGER);\n");
  demo::CreateDatabaseFromScripts(Folder.Path() + "UM.FDB", {script}, Templates());
  // The script keeps its path but gains a column. The builder must notice the changed text, so
  // DOIS.FDB gets two fields and a second template appears.
  Script("a.sql", "CREATE TABLE A (X INTEGER, Y INTEGER);\n");

  demo::CreateDatabaseFromScripts(Folder.Path() + "DOIS.FDB", {script}, Templates());

  EXPECT_EQ(TemplatesIn(Templates()), 2);
  EXPECT_EQ(demo::QueryRows(Folder.Path() + "DOIS.FDB",
                            "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'A'"),
            (Rows{{"2"}}));
}

TEST_F(DatabaseTemplatesTest, AnExistingTargetOrAFailingScriptThrowsAndLeavesNoTemplate) {
  const std::string good = Script("a.sql", "CREATE TABLE A (X INTEGER);\n");
  const std::string existing = Folder.Path() + "EXISTE.FDB";
  WriteFileText(existing, "not a database");
  // An existing target makes the call throw, and the file's content must stay untouched.
  EXPECT_THROW(demo::CreateDatabaseFromScripts(existing, {good}, Templates()), std::runtime_error);
  EXPECT_EQ(ReadFileText(existing), "not a database");

  // This script inserts into a missing table, so the build fails. It must leave neither a template
  // for this pair nor a half-built target.
  const std::string bad = Script("b.sql", "INSERT INTO AUSENTE VALUES (1);\n");
  EXPECT_THROW(demo::CreateDatabaseFromScripts(Folder.Path() + "RUIM.FDB", {good, bad}, Templates()),
               std::runtime_error);
  EXPECT_EQ(TemplatesIn(Templates()), 1);  // the good script's, from the first call
  EXPECT_FALSE(fs::exists(Folder.Path() + "RUIM.FDB"));
}

// Parallel tests ask for the same template at once: one builds it, the other waits.
TEST_F(DatabaseTemplatesTest, CallersAtOnceShareOneTemplate) {
  const std::string script = Script("a.sql", "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);\n");
  std::vector<std::thread> callers;
  for (const char* name : {"UM.FDB", "DOIS.FDB", "TRES.FDB"})
    callers.emplace_back([&, name] { demo::CreateDatabaseFromScripts(Folder.Path() + name, {script}, Templates()); });
  for (std::thread& caller : callers) caller.join();

  // Three concurrent builds from one script must leave a single template, and each target must
  // still get its row.
  EXPECT_EQ(TemplatesIn(Templates()), 1);
  for (const char* name : {"UM.FDB", "DOIS.FDB", "TRES.FDB"})
    EXPECT_EQ(demo::QueryRows(Folder.Path() + name, "SELECT X FROM A"), (Rows{{"1"}})) << name;
}

}  // namespace
