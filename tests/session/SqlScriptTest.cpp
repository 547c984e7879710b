/*
 * Tests two readers of isql-style scripts. SplitSqlScript is lenient. ReadSqlScript is strict and
 * returns Statements plus an Error text, with Valid() true only when Error is empty. Both honour
 * terminators, quoting, comments and SET TERM, and both drop client commands such as COMMIT, SET
 * NAMES, SET SQL DIALECT and SET AUTODDL. The strict reader stops at an unsupported isql command
 * or at an unterminated last statement, keeping the statements read before it.
 */
#include "session/SqlScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
  const char* Name;
  std::string Script;
  std::vector<std::string> Statements;
};

// In the trigger case, the line comment is removed but the blank before it stays, and the trailing
// COMMIT is dropped as a client command.
const std::vector<SplitCase> kCases = {
    {"statements end at the terminator, blanks around them dropped",
     "CREATE TABLE A (X INTEGER);\n\n  INSERT INTO A VALUES (1) ;\n",
     {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
    {"a terminator inside a string or a quoted identifier does not end the statement",
     "INSERT INTO \"A;B\" VALUES ('x;y', 'D''Ávila; e cia');SELECT 1 FROM RDB$DATABASE;",
     {"INSERT INTO \"A;B\" VALUES ('x;y', 'D''Ávila; e cia')", "SELECT 1 FROM RDB$DATABASE"}},
    {"comments are dropped, also when they hold a terminator or a quote",
     "-- it's a table; really\nCREATE TABLE A (X INTEGER); /* one; 'two */ DROP TABLE A;",
     {"CREATE TABLE A (X INTEGER)", "DROP TABLE A"}},
    {"a block comment inside a statement leaves a blank",
     "SELECT 1/*;*/FROM RDB$DATABASE;",
     {"SELECT 1 FROM RDB$DATABASE"}},
    {"comment marks inside strings are text",
     "INSERT INTO A VALUES ('--x', '/*y*/');",
     {"INSERT INTO A VALUES ('--x', '/*y*/')"}},
    {"SET TERM lets a trigger body hold semicolons, then gives the terminator back",
     "SET TERM ^ ;\nCREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1; -- first\n  NEW.Y = 2;\nEND^\n"
     "SET TERM ; ^\nCOMMIT;",
     {"CREATE TRIGGER T FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 1; \n  NEW.Y = 2;\nEND"}},
    {"a terminator of several characters",
     "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!set term ;!!\nSELECT 1 FROM RDB$DATABASE;",
     {"EXECUTE BLOCK AS BEGIN END", "SELECT 1 FROM RDB$DATABASE"}},
    {"client commands are not sent, in any letter case",
     "SET AUTODDL ON;\nSET NAMES UTF8;\nSET SQL DIALECT 3;\ncommit work;\nCREATE TABLE A (X INTEGER);\nCommit;\n"
     "SET GENERATOR G TO 5;",
     {"CREATE TABLE A (X INTEGER)", "SET GENERATOR G TO 5"}},
    {"text after the last terminator is a statement; a trailing comment is not",
     "DROP TABLE A; DROP TABLE B\n", {"DROP TABLE A", "DROP TABLE B"}},
    {"only comments and blanks give nothing", "-- nothing here;\n/* ; */\n  \n", {}},
};

TEST(SplitSqlScript, SplitsScriptsAsIsqlReadsThem) {
  for (const SplitCase& c : kCases) {
    // The case name is printed with a failure to identify which script split wrongly.
    EXPECT_EQ(SplitSqlScript(c.Script), c.Statements) << c.Name;
  }
}

// The strict reading refuses what the lenient one would guess at, keeping what it read.
TEST(ReadSqlScript, ReportsWhatItCannotRunInsteadOfGuessing) {
  struct ReadCase {
    std::string Script;
    std::vector<std::string> Statements;
    std::string Error;
  };
  // Each error quotes the text it could not finish, such as a final statement without the current
  // terminator or a SET TERM without a new one. An unsupported command ends the read with the
  // earlier statements kept.
  const std::vector<ReadCase> cases = {
      {"SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN END^\nSET TERM ; ^\nSET GENERATOR G TO 5;\n-- done\n",
       {"EXECUTE BLOCK AS BEGIN END", "SET GENERATOR G TO 5"}, ""},
      {"DROP TABLE A; DROP TABLE B\n", {"DROP TABLE A"},
       "Comando sem o terminador \";\" no fim do script: DROP TABLE B"},
      {"SET TERM ^ ;\nEXECUTE BLOCK AS BEGIN END;\n", {},
       "Comando sem o terminador \"^\" no fim do script: EXECUTE BLOCK AS BEGIN END;"},
      {"INSERT INTO A VALUES ('x);\n", {}, "Comando sem o terminador \";\" no fim do script: INSERT INTO A VALUES ('x);"},
      {"SET TERM ;\nDROP TABLE A;", {}, "SET TERM sem o novo terminador: SET TERM"},
      {"DROP TABLE A;\nshow tables;\nDROP TABLE B;", {"DROP TABLE A"}, "Comando do isql não suportado: show tables"},
      {"SET LIST ON;", {}, "Comando do isql não suportado: SET LIST ON"},
      {"INPUT 'outro.sql';", {}, "Comando do isql não suportado: INPUT 'outro.sql'"},
      {"CONNECT 'ONE.FDB';", {}, "Comando do isql não suportado: CONNECT 'ONE.FDB'"},
      {"CREATE DATABASE 'X.FDB';", {}, "Comando do isql não suportado: CREATE DATABASE 'X.FDB'"},
  };
  for (const auto& c : cases) {
    const TSqlScript script = ReadSqlScript(c.Script);
    EXPECT_EQ(script.Statements, c.Statements) << c.Script;
    EXPECT_EQ(script.Error, c.Error) << c.Script;
    EXPECT_EQ(script.Valid(), c.Error.empty()) << c.Script;
  }
  // The lenient reading hands an unknown command on, for the database to refuse.
  EXPECT_EQ(SplitSqlScript("SHOW TABLES;"), std::vector<std::string>{"SHOW TABLES"});
}

// Where a command word ends decides: only whole words, in any case, and SET TIME ZONE is SQL.
TEST(ReadSqlScript, KnowsIsqlCommandsByTheirWholeWords) {
  // Commands are matched as whole words in any case, with any spacing between words. COMMIT(1),
  // SET TERMX and DATABASES_LIST therefore pass through as SQL. SET NAMES without a value is still
  // dropped.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"set   terminator !! ;\nSELECT 1 FROM RDB$DATABASE!!", {"SELECT 1 FROM RDB$DATABASE"}},
      {"COMMIT  work;SET NAMES WIN1252;SET SQL DIALECT 3;SET AUTODDL;", {}},
      {"COMMIT(1);", {"COMMIT(1)"}},
      {"SET NAMES;X;", {"X"}},
      {"SET TIME ZONE 'America/Sao_Paulo';", {"SET TIME ZONE 'America/Sao_Paulo'"}},
      {"SET GENERATOR G TO 1;SET TERMX;", {"SET GENERATOR G TO 1", "SET TERMX"}},
      {"CREATE DATABASES_LIST (X INT);SHOWING_X;", {"CREATE DATABASES_LIST (X INT)", "SHOWING_X"}},
  };
  for (const auto& [script, statements] : cases) {
    const TSqlScript read = ReadSqlScript(script);
    EXPECT_EQ(read.Statements, statements) << script;
    EXPECT_TRUE(read.Valid()) << script << ": " << read.Error;
  }
  // These are isql-only commands, so each makes the strict reading invalid.
  for (const char* script : {"SET TIME ON;", "set blobdisplay 1;", "SET PLANONLY;", "DROP  DATABASE;", "EXIT;"})
    EXPECT_FALSE(ReadSqlScript(script).Valid()) << script;
}

// A statement is as long as its script: classifying one never recurses over its characters.
TEST(ReadSqlScript, ClassifiesStatementsOfAnyLength) {
  // Each input is 200,000 characters long. The rfind with position 0 checks that the error begins
  // with the expected prefix.
  const std::string tail(200000, 'x');
  EXPECT_EQ(ReadSqlScript("SET TERM " + tail + " ;").Statements, std::vector<std::string>{});
  EXPECT_EQ(ReadSqlScript("SHOW " + tail + ";").Error.rfind("Comando do isql não suportado: SHOW xxx", 0), 0u);
  const std::string insert = "INSERT INTO A VALUES ('" + tail + "')";
  EXPECT_EQ(SplitSqlScript(insert + ";"), std::vector<std::string>{insert});
}

}  // namespace
