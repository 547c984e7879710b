/*
 * Checks the demo Firebird helpers against real database files in temporary folders: how databases
 * are created, that an existing file is refused, that a script stops at its first failing
 * statement while the earlier statements stay committed, that errors name the file or statement,
 * and how query results turn into text. Each test builds its own database, so tests share no
 * state. ErrorOf captures the message of the runtime_error a failing helper throws. The attachment
 * test reads the MON$ tables to show that failures detach.
 */
#include "FirebirdDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/TempFolder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The message of the error the call throws; fails the test when it throws none.
template <class Call>
std::string ErrorOf(Call call) {
  // Only std::runtime_error is caught here; any other exception leaves the helper and is reported
  // by gtest as a failure of the test.
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  // Reached only when the call returned normally; the empty message then also fails every find
  // check made on it.
  ADD_FAILURE() << "no error thrown";
  return {};
}

TEST(FirebirdDatabase, CreatesDialect3DatabasesWithTheDefaultCharacterSetAsked) {
  for (const char* charset : {"WIN1252", "UTF8"}) {
    // A fresh folder for each character set, so CreateDatabase never meets a file made by the
    // previous iteration.
    TempFolder folder;
    const std::string path = folder.Path() + "NOVO.FDB";
    demo::CreateDatabase(path, charset);
    // The expected "3" and "8192" are the dialect and page size that CreateDatabase puts into its
    // DPB.
    EXPECT_EQ(demo::QueryRows(path,
                              "SELECT TRIM(d.RDB$CHARACTER_SET_NAME), m.MON$SQL_DIALECT, m.MON$PAGE_SIZE "
                              "FROM RDB$DATABASE d CROSS JOIN MON$DATABASE m"),
              (Rows{{charset, "3", "8192"}}));
  }
}

TEST(FirebirdDatabase, CreatingOverAnExistingFileFailsAndLeavesItAlone) {
  TempFolder folder;
  const std::string path = folder.Path() + "DADOS.FDB";
  WriteFileText(path, "not a database");

  const std::string error = ErrorOf([&] { demo::CreateDatabase(path); });

  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(ReadFileText(path), "not a database");
}

TEST(FirebirdDatabase, AFailingStatementStopsTheScriptAndIsNamedWithFirebirdsMessage) {
  TempFolder folder;
  const std::string path = folder.Path() + "DADOS.FDB";
  demo::CreateDatabase(path);

  const std::string error = ErrorOf([&] {
    demo::RunScript(path,
                    "CREATE TABLE A (X INTEGER);\n"
                    "INSERT INTO A VALUES (1);\n"
                    "INSERT INTO TABELA_AUSENTE VALUES (2);\n"
                    "INSERT INTO A VALUES (3);\n");
  });

  // Firebird's own lines, then the statement.
  EXPECT_NE(error.find("Table unknown"), std::string::npos) << error;
  EXPECT_NE(error.find("TABELA_AUSENTE"), std::string::npos) << error;
  // RunScript appends "Statement: " and the failing statement after Firebird's message and the
  // database line.
  EXPECT_NE(error.find("Statement: INSERT INTO TABELA_AUSENTE VALUES (2)"), std::string::npos) << error;
  // Each statement was committed on its own: the table and the first row stay.
  EXPECT_EQ(demo::QueryRows(path, "SELECT X FROM A"), (Rows{{"1"}}));
}

TEST(FirebirdDatabase, MissingFilesAreNamedInTheError) {
  TempFolder folder;
  const std::string path = folder.Path() + "DADOS.FDB";

  // A missing database fails at attach, and a missing script fails while reading the file, before
  // any attach.
  EXPECT_NE(ErrorOf([&] { demo::QueryRows(path, "SELECT 1 FROM RDB$DATABASE"); }).find(path), std::string::npos);
  EXPECT_NE(ErrorOf([&] { demo::RunScriptFile(path, folder.Path() + "ausente.sql"); }).find("ausente.sql"),
            std::string::npos);
}

// A failure half-way (at prepare, at the second fetch, at a later statement) must still end
// the transaction and detach: a leftover attachment would hold the file for the process.
TEST(FirebirdDatabase, ErrorsLeaveNoAttachmentBehind) {
  TempFolder folder;
  const std::string path = folder.Path() + "DADOS.FDB";
  demo::CreateDatabase(path);
  demo::RunScript(path, "CREATE TABLE A (X INTEGER); INSERT INTO A VALUES (2); INSERT INTO A VALUES (1);");

  // Fails at prepare, on the unknown column.
  EXPECT_NE(ErrorOf([&] { demo::QueryRows(path, "SELECT NADA FROM A"); }).find("NADA"), std::string::npos);
  // Rows come X DESC: X=2 gives 10/1, then X=1 divides by zero, so the failure comes at the second
  // fetch, after one row was read.
  EXPECT_NE(ErrorOf([&] { demo::QueryRows(path, "SELECT 10 / (X - 1) FROM A ORDER BY X DESC"); }).find("divide"),
            std::string::npos);
  // The second statement fails converting 'x' to INTEGER, after the first was committed.
  ErrorOf([&] { demo::RunScript(path, "INSERT INTO A VALUES (3); INSERT INTO A VALUES ('x');"); });

  // The only user attachment and transaction left are the ones this query itself opens.
  EXPECT_EQ(demo::QueryRows(path, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"), (Rows{{"1"}}));
  EXPECT_EQ(demo::QueryRows(path, "SELECT COUNT(*) FROM MON$TRANSACTIONS"), (Rows{{"1"}}));
}

TEST(FirebirdDatabase, ReadsEveryColumnAsTextAndNullAsEmpty) {
  TempFolder folder;
  const std::string path = folder.Path() + "DADOS.FDB";
  demo::CreateDatabase(path);
  demo::RunScript(path,
                  "CREATE TABLE A (N INTEGER, D DECIMAL(18,4), T TIMESTAMP, S VARCHAR(20), B BLOB SUB_TYPE TEXT);"
                  "INSERT INTO A VALUES (-7, 1.5, TIMESTAMP '31.01.2024 22:00:00.123', 'Ação', NULL);"
                  "INSERT INTO A (N) VALUES (NULL);");

  // Worked values: DECIMAL(18,4) 1.5 reads "1.5000"; .123 seconds becomes 1230 ten-thousandths, so
  // ".1230"; NULLS LAST puts the all-NULL row second, each NULL read as "".
  EXPECT_EQ(demo::QueryRows(path, "SELECT N, D, T, S, CAST(B AS VARCHAR(10)) FROM A ORDER BY N NULLS LAST"),
            (Rows{{"-7", "1.5000", "2024-01-31 22:00:00.1230", "Ação", ""}, {"", "", "", "", ""}}));
  // A query with no rows returns an empty result, not an error.
  EXPECT_EQ(demo::QueryRows(path, "SELECT N FROM A WHERE N = 0"), Rows{});
}

}  // namespace
