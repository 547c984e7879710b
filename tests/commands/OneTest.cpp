/*
 * Exercises the module that runs statements and scripts on the ONE database. Each test records the
 * length of today's log file, calls one of the module's query, command, script, block or generator
 * operations, and compares the log lines written since then and the rows left in TELEFONE. The
 * database is created in the program folder's Base directory for each test. The last test writes
 * Config.ini to send the connection to another file. Before-connect blocks are dropped from the
 * compared lines, so the checks hold whether or not a call had to connect first.
 */
#include "commands/UnitOne.Data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "support/OneDatabase.h"
#include "support/OwnLogLines.h"
#include "support/ProgramFolder.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The product's layout with ONE.FDB in Base/ and no Config.ini: the module's defaults.
class OneTest : public ::testing::Test {
 protected:
  // The log file is picked by the current date, so the text read is today's.
  std::string LogText() const { return ReadFileText(ArquivoLog(Now())); }
  void Mark() { FMark = LogText().size(); }
  // The lines since Mark, without the connection's before-connect block.
  Lines OwnLines() const {
    return OwnLogLines(LogText(), FMark, [](const std::string& entry) { return entry != "FConONEBeforeConnect:"; });
  }
  Rows Telefones() const { return One.Query("SELECT TELEFONE FROM TELEFONE ORDER BY TELEFONE"); }

  // Members are built in declaration order: the program folder first, then the database under
  // PastaBase(), then the module that connects to it.
  ProgramFolder Program;
  OneDatabase One{PastaBase() + "ONE.FDB"};
  TDataOne Data;
  std::size_t FMark = 0;
};

TEST_F(OneTest, ABlankStatementIsRefusedWithOnlyTheEntryStatementAndExitLines) {
  const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> operations = {
      {"ConsultaOne", [&](const std::string& sql) { return Data.ConsultaOne(sql, true); }},
      {"ExecutaOne", [&](const std::string& sql) { return Data.ExecutaOne(sql, true); }},
      {"ExecutaScriptOne", [&](const std::string& sql) { return Data.ExecutaScriptOne(sql, true); }},
      {"ExecutaBlockOne", [&](const std::string& sql) { return Data.ExecutaBlockOne(sql, true); }},
  };
  for (const auto& [name, operation] : operations) {
    Mark();
    EXPECT_FALSE(operation(" \r\n ")) << name;
    EXPECT_EQ(OwnLines(), (Lines{name + ":", "-FSQL =  ?? ;", name + ";"})) << name;
  }
  // Refusing the blank text never opens the connection.
  EXPECT_FALSE(Data.FConONE.Connected());
}

TEST_F(OneTest, ConsultaOneLeavesTheRowsInQryOneAndOnlySetsTheTextWithoutFExec) {
  One.Run("INSERT INTO TELEFONE (TELEFONE) VALUES ('(11) 99999-0001'); INSERT INTO TELEFONE (TELEFONE) VALUES ('x');");

  Mark();
  // The one parameter fills the ? marker, so the row 'x' is filtered out and a single row stays in
  // QryOne.
  ASSERT_TRUE(Data.ConsultaOne("SELECT TELEFONE FROM TELEFONE WHERE TELEFONE <> ?", true, {TValue("x")}));
  EXPECT_EQ(Data.QryOne.RecordCount(), 1);
  EXPECT_EQ(Data.QryOne.FieldByName("TELEFONE").AsString(), "(11) 99999-0001");
  EXPECT_EQ(OwnLines(), (Lines{"ConsultaOne:", "-FSQL = SELECT TELEFONE FROM TELEFONE WHERE TELEFONE <> ?;",
                               "-Prepara: Query One;", "-Executa: Consulta SQL One;", "ConsultaOne;"}));

  Mark();
  // With FExec false the statement is only placed in QryOne and the query stays closed.
  EXPECT_TRUE(Data.ConsultaOne("SELECT * FROM TELEFONE", false));
  EXPECT_FALSE(Data.QryOne.Active());
  EXPECT_EQ(Data.QryOne.SQL(), "SELECT * FROM TELEFONE");
  EXPECT_EQ(OwnLines(), (Lines{"ConsultaOne:", "-FSQL = SELECT * FROM TELEFONE;", "-Prepara: Query One;",
                               "-Não executar;", "ConsultaOne;"}));

  Mark();
  // The unknown column makes the query fail: the result is false and the fifth of six lines
  // carries the database's error, which names the column.
  EXPECT_FALSE(Data.ConsultaOne("SELECT NADA FROM TELEFONE", true));
  const Lines lines = OwnLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4].rfind("=Erro: ", 0), 0u) << lines[4];
  EXPECT_NE(lines[4].find("NADA"), std::string::npos) << lines[4];
}

TEST_F(OneTest, ExecutaOneReportsTheRowsItChangedAndStaysTrueWhenTheDatabaseRefuses) {
  One.Run("INSERT INTO TELEFONE (TELEFONE) VALUES ('1'); INSERT INTO TELEFONE (TELEFONE) VALUES ('2');");
  Mark();
  // Appending '0' to both numbers changes two rows, '1' to '10' and '2' to '20', and the count is
  // logged.
  EXPECT_TRUE(Data.ExecutaOne("UPDATE TELEFONE SET TELEFONE = TELEFONE || ?", true, {TValue("0")}));
  EXPECT_EQ(OwnLines(), (Lines{"ExecutaOne:", "-FSQL = UPDATE TELEFONE SET TELEFONE = TELEFONE || ?;",
                               "-Prepara: Query;", "-Executa: Comando SQL;", "-RowsAffected = 2;", "ExecutaOne;"}));
  EXPECT_EQ(Telefones(), (Rows{{"10"}, {"20"}}));

  Mark();
  // Unlike ConsultaOne, a refused command still returns true; the error is logged and the affected
  // count is 0.
  EXPECT_TRUE(Data.ExecutaOne("INSERT INTO TELEFONE_AUSENTE VALUES (1)", true));
  const Lines lines = OwnLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4].rfind("=Erro: ", 0), 0u) << lines[4];
  EXPECT_NE(lines[4].find("TELEFONE_AUSENTE"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[5], "-RowsAffected = 0;");

  // Without FExec nothing runs.
  EXPECT_TRUE(Data.ExecutaOne("DELETE FROM TELEFONE", false));
  // Both rows remain, so the DELETE was never sent.
  EXPECT_EQ(Telefones().size(), 2u);
}

// The comment line, the SET TERM switches and the execute block with its own semicolons test how
// the script is split; the quoted ';' in the last UPDATE must not end that statement early.
const char* const kScript =
    "-- numbers of a day's customers\n"
    "INSERT INTO TELEFONE (TELEFONE) VALUES ('(11) 3333-0000');\n"
    "SET TERM ^ ;\n"
    "EXECUTE BLOCK AS\n"
    "DECLARE I INTEGER = 1;\n"
    "BEGIN\n"
    "  WHILE (I <= 2) DO BEGIN\n"
    "    INSERT INTO TELEFONE (TELEFONE) VALUES ('5511900' || :I);\n"
    "    I = I + 1;\n"
    "  END\n"
    "END^\n"
    "SET TERM ; ^\n"
    "UPDATE TELEFONE SET TELEFONE = TELEFONE || ';' WHERE TELEFONE = '(11) 3333-0000';\n";

TEST_F(OneTest, ExecutaScriptOneRunsAScriptWithSetTermAndAnExecuteBlock) {
  Mark();
  // Without FExec the script is only checked, so no row is added and the connection is never
  // opened.
  EXPECT_TRUE(Data.ExecutaScriptOne(kScript, false)) << "validated only";
  EXPECT_TRUE(Telefones().empty());
  EXPECT_FALSE(Data.FConONE.Connected());

  EXPECT_TRUE(Data.ExecutaScriptOne(kScript, true));
  // The block's loop adds '55119001' and '55119002', and the UPDATE appends ';' to the first
  // number; ordered as text, '(' sorts before '5'.
  EXPECT_EQ(Telefones(), (Rows{{"(11) 3333-0000;"}, {"55119001"}, {"55119002"}}));
  const Lines lines = OwnLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "ExecutaScriptOne:");
  EXPECT_EQ(lines[2], "-Prepara: Query;");
  // The script is logged from its first line, the comment.
  EXPECT_EQ(lines[3].rfind("-FFDScript.SQLScripts = -- numbers", 0), 0u) << lines[3];
  EXPECT_EQ(lines.back(), "ExecutaScriptOne;");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "-Executa: Script SQL;"), lines.end());
}

TEST_F(OneTest, AScriptThatCannotBeReadAsItStandsRunsNothing) {
  // A last statement without its terminator, an isql command, and SET TERM without a new
  // terminator.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"INSERT INTO TELEFONE (TELEFONE) VALUES ('1');\nINSERT INTO TELEFONE (TELEFONE) VALUES ('2')",
       "-OnFDScriptError = Comando sem o terminador \";\" no fim do script: INSERT INTO TELEFONE (TELEFONE) "
       "VALUES ('2');"},
      {"INSERT INTO TELEFONE (TELEFONE) VALUES ('1');\nSHOW TABLES;",
       "-OnFDScriptError = Comando do isql não suportado: SHOW TABLES;"},
      {"INSERT INTO TELEFONE (TELEFONE) VALUES ('1');\nSET TERM;\n",
       "-OnFDScriptError = SET TERM sem o novo terminador: SET TERM;"},
  };
  for (const auto& [script, error] : cases) {
    Mark();
    EXPECT_FALSE(Data.ExecutaScriptOne(script, true)) << script;
    const Lines lines = OwnLines();
    // Each fails validation, with the error at the fifth line; validation stops execution, so even
    // the valid first INSERT never runs.
    ASSERT_EQ(lines.size(), 7u) << script;
    EXPECT_EQ(lines[4], error);
    EXPECT_EQ(lines[5], "-ValidateAll não executado;");
  }
  EXPECT_TRUE(Telefones().empty());
}

TEST_F(OneTest, ARefusedStatementStopsTheScriptAndKeepsWhatRanBeforeIt) {
  Mark();
  EXPECT_FALSE(Data.ExecutaScriptOne("INSERT INTO TELEFONE (TELEFONE) VALUES ('1');\n"
                                     "INSERT INTO TELEFONE_AUSENTE VALUES (2);\n"
                                     "INSERT INTO TELEFONE (TELEFONE) VALUES ('3');\n",
                                     true));
  // The first insert is kept and the third never runs.
  EXPECT_EQ(Telefones(), (Rows{{"1"}}));
  const Lines lines = OwnLines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[5].rfind("-OnFDScriptError = ", 0), 0u) << lines[5];
  EXPECT_NE(lines[5].find("TELEFONE_AUSENTE"), std::string::npos) << lines[5];
  // The error line names the missing table and is followed by the line saying execution of the
  // whole script was not done.
  EXPECT_EQ(lines[6], "-ExecutaAll não executado;");
}

TEST_F(OneTest, ExecutaBlockOneWrapsTheBodyAndRunsItEvenWithoutFExec) {
  const std::string body = "INSERT INTO TELEFONE (TELEFONE) VALUES ('5511988887777');";
  Mark();
  // The body is wrapped in SET TERM and EXECUTE BLOCK and handed to ExecutaScriptOne, whose block
  // appears nested at the fifth line; it runs even with FExec false.
  EXPECT_TRUE(Data.ExecutaBlockOne(body, false));
  EXPECT_EQ(Telefones(), (Rows{{"5511988887777"}}));
  const Lines lines = OwnLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "-Prepara: Block;");
  // The log writes line breaks as "?".
  EXPECT_EQ(lines[3], "-FSQL = SET TERM ^ ;  ??EXECUTE BLOCK AS ??BEGIN ?? ??" + body +
                          "?? ??END^ ??SET TERM ; ^;");
  EXPECT_EQ(lines[4], "ExecutaScriptOne:");
  EXPECT_EQ(lines.back(), "ExecutaBlockOne;");
}

TEST_F(OneTest, GeraIDReadsTheGeneratorAndGivesMinusOneWhenItCannot) {
  // The ONE schema declares no generator: the caller's own.
  One.Run("CREATE GENERATOR GEN_ID_CONTATO;");
  struct Case {
    std::string Generator;
    int Increase;
    std::int64_t Expected;
    std::string LastLine;  // before the exit line
  };
  // The increase is added before the value is read: 0 plus 1 gives 1, 1 plus 5 gives 6, and 0
  // reads 6 without changing it. A missing generator fails at the database, while a name that is
  // not plain, or empty, is refused before any statement.
  const std::vector<Case> cases = {
      {"GEN_ID_CONTATO", 1, 1, "-Result = 1;"},
      {"GEN_ID_CONTATO", 5, 6, "-Result = 6;"},
      {"GEN_ID_CONTATO", 0, 6, "-Result = 6;"},
      {"GEN_ID_AUSENTE", 1, -1, "-Não foi possível gerar o ID;"},
      // Not a plain name: it would be part of the statement.
      {"GEN_ID_CONTATO,100) FROM RDB$DATABASE --", 1, -1, "-Nome de gerador inválido;"},
      {"", 1, -1, "-Nome de gerador inválido;"},
  };
  for (const Case& c : cases) {
    Mark();
    EXPECT_EQ(Data.GeraID(c.Generator, c.Increase), c.Expected) << c.Generator;
    const Lines lines = OwnLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "DataOne.GeraID:");
    EXPECT_EQ(lines[1], "-FGenerator = " + c.Generator + ";");
    EXPECT_EQ(lines[2], "-FIncrease = " + std::to_string(c.Increase) + ";");
    EXPECT_EQ(lines[lines.size() - 2], c.LastLine) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "DataOne.GeraID;");
  }
  // The generator ends at 6, so the rejected name's text never reached the database.
  EXPECT_EQ(One.Query("SELECT GEN_ID(GEN_ID_CONTATO, 0) FROM RDB$DATABASE"), (Rows{{"6"}}));
}

TEST_F(OneTest, TheConnectionFollowsConfigIniSectionOneAndNeverWritesTheFile) {
  // A first run with ONE.FDB in place: the module connects with its defaults and leaves
  // Config.ini to the session, which writes the DADOS and XML sections into a new file.
  const std::string configIni = Program.Path() + "Config.ini";
  // The first call, with no Config.ini, writes to the base file and does not create Config.ini.
  EXPECT_TRUE(Data.ExecutaOne("INSERT INTO TELEFONE (TELEFONE) VALUES ('base')", true));
  EXPECT_EQ(Telefones(), (Rows{{"base"}}));
  EXPECT_FALSE(fs::exists(configIni));

  TempFolder elsewhere;
  const OneDatabase other(elsewhere.Path() + "OUTRO.FDB");
  // The [ONE] section points to the other file with an empty password; the [DADOS] path names no
  // file, and this module still works.
  WriteFileText(configIni, "[DADOS]\nDatabase=/nada/DADOS.FDB\n[ONE]\nDatabase=" + other.Path() + "\nPassword=\n");
  {
    // A new module reads the file when it connects, as its before-connect block shows; it is
    // destroyed at the closing brace, before the attachments are counted.
    TDataOne data;
    Mark();
    EXPECT_TRUE(data.ExecutaBlockOne("INSERT INTO TELEFONE (TELEFONE) VALUES ('outro');", true));
    EXPECT_EQ(data.FConONE.Params().Value("Database"), other.Path());
    // An always-true predicate keeps the before-connect block, which the other checks drop.
    const Lines all = OwnLogLines(LogText(), FMark, [](const std::string&) { return true; });
    const auto entry = std::find(all.begin(), all.end(), "FConONEBeforeConnect:");
    ASSERT_NE(entry, all.end());
    EXPECT_EQ(*(entry + 1), "-Configura: Parâmetro(s) padrão;");
    EXPECT_NE(std::find(entry, all.end(), "=FConONEBeforeConnect = OK;"), all.end());
    EXPECT_NE(std::find(entry, all.end(), "FConONEBeforeConnect;"), all.end());
  }
  // The row went to the other file and the base file is untouched.
  EXPECT_EQ(other.Query("SELECT TELEFONE FROM TELEFONE"), (Rows{{"outro"}}));
  EXPECT_EQ(Telefones(), (Rows{{"base"}}));
  // Destroying the module closed its connection: only the query's own attachment is left.
  EXPECT_EQ(other.Query("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"), (Rows{{"1"}}));

  // The [ONE] section names a file that does not exist.
  WriteFileText(configIni, "[ONE]\nDatabase=" + elsewhere.Path() + "AUSENTE.FDB\n");
  TDataOne missing;
  Mark();
  EXPECT_FALSE(missing.ExecutaScriptOne("DELETE FROM TELEFONE;", true));
  const Lines lines = OwnLines();
  ASSERT_GE(lines.size(), 2u);
  // The script cannot connect, so it returns false with the connection state as its last line
  // before the exit line.
  EXPECT_EQ(lines[lines.size() - 2], "-FFDScript.Connection.Connected = False;");
}

}  // namespace
