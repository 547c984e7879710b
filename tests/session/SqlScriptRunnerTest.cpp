/*
 * Tests RunSqlScript, which runs statements one by one on a connection and reports how many ran,
 * which statement failed and the error. The fixture creates a fresh database in a temporary folder
 * and sets local connection parameters for it.
 */
#include "session/SqlScriptRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FirebirdDatabase.h"
#include "support/TempFolder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class SqlScriptRunnerTest : public ::testing::Test {
 protected:
  SqlScriptRunnerTest() {
    demo::CreateDatabase(FPath);
    FConnection.Params().Add("Database=" + FPath);
    FConnection.Params().Add("User_Name=SYSDBA");
    FConnection.Params().Add("Protocol=Local");
  }

  TempFolder FFolder;
  std::string FPath = FFolder.Path() + "SCRIPT.FDB";
  TConnection FConnection{"Script"};
};

TEST_F(SqlScriptRunnerTest, RunsInOrderAndStopsAtTheFirstRefusalKeepingWhatRan) {
  // The third statement fails to convert 'x', so Executed is 2: the CREATE and the first INSERT.
  // The fourth never runs, and the table keeps only the row 1.
  const TSqlScriptRun run = RunSqlScript(FConnection, {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)",
                                                       "INSERT INTO A VALUES ('x')", "INSERT INTO A VALUES (3)"});

  EXPECT_FALSE(run.Ok());
  EXPECT_EQ(run.Executed, 2u);
  EXPECT_EQ(run.Statement, "INSERT INTO A VALUES ('x')");
  EXPECT_NE(run.Error.find("conversion error"), std::string::npos) << run.Error;
  FConnection.Close();
  EXPECT_EQ(demo::QueryRows(FPath, "SELECT X FROM A"), (Rows{{"1"}}));
}

// When the connect itself fails, the error is charged to the first statement, nothing counts as
// executed, and the message names the missing file.
TEST_F(SqlScriptRunnerTest, AFailedConnectIsReportedAsTheFirstStatementsError) {
  FConnection.Params().SetValue("Database", FFolder.Path() + "AUSENTE.FDB");

  const TSqlScriptRun run = RunSqlScript(FConnection, {"CREATE TABLE A (X INTEGER)"});

  EXPECT_EQ(run.Executed, 0u);
  EXPECT_EQ(run.Statement, "CREATE TABLE A (X INTEGER)");
  EXPECT_NE(run.Error.find("AUSENTE.FDB"), std::string::npos) << run.Error;
}

}  // namespace
