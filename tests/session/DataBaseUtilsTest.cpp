/*
 * Exercises the database helpers directly on the session's data connection. It covers SelectSQL
 * into a row set through a query, the statement forms of SelectSQL and UpdateSQL with bound
 * values, RetornaInSQL, NovoID and MensagemComDados. The tests share one query and one row set
 * from the fixture, and check results, row-set state and the order of the log lines the helpers
 * write.
 */
#include "session/UnitDataBase.Utils.h"

#include <gtest/gtest.h>

#include "session/db/EDatabaseError.h"
#include "support/SessionFixture.h"

namespace {

class DataBaseUtilsTest : public SessionFixture {
 protected:
  // Qry and Cds are initialised after the base constructor, so Session.ConDADOS already exists
  // when they bind to it.
  DataBaseUtilsTest() : SessionFixture(false) {}
  TConnection& Con = Session.ConDADOS;
  TQuery Qry{"QryTeste", &Session.ConDADOS};
  TRowSet Cds{"CdsTeste"};
};

TEST_F(DataBaseUtilsTest, ARefusedSelectIsLoggedWithoutAResultLineAndLeavesTheRowSetClosed) {
  EXPECT_FALSE(SelectSQL(Cds, Qry, "SELECT * FROM TABELA_QUE_NAO_EXISTE;"));
  EXPECT_FALSE(Cds.Active());
  const std::string log = Log();
  // A refused statement is logged as entry, statement, error and exit, in that order, and the
  // result line with " = " is never written.
  const auto entry = log.find("DataBase.Utils.SelectSQLCDSFD:---");
  const auto statement = log.find(": SELECT * FROM TABELA_QUE_NAO_EXISTE;\r\n");
  const auto error = log.find("-Erro = ");
  const auto exit = log.find("DataBase.Utils.SelectSQLCDSFD;");
  ASSERT_NE(entry, std::string::npos);
  EXPECT_LT(entry, statement);
  EXPECT_LT(statement, error);
  EXPECT_LT(error, exit);
  EXPECT_NE(log.find("TABELA_QUE_NAO_EXISTE", error), std::string::npos) << "the database's own message";
  EXPECT_EQ(log.find("DataBase.Utils.SelectSQLCDSFD = "), std::string::npos);
}

TEST_F(DataBaseUtilsTest, WithoutOpenTheRowSetStaysClosedWithTheStatementSet) {
  // With false the statement is only set, not opened, and the call still counts as success.
  EXPECT_TRUE(SelectSQL(Cds, Qry, "SELECT * FROM CONFIG_PARAMETRO", false));
  EXPECT_FALSE(Cds.Active());
  EXPECT_EQ(Qry.SQL(), "SELECT * FROM CONFIG_PARAMETRO");
  EXPECT_NE(Log().find("DataBase.Utils.SelectSQLCDSFD = Sim;"), std::string::npos);
}

TEST_F(DataBaseUtilsTest, RetornaInSQLJoinsAColumnAndKeepsTheCurrentRow) {
  Dados.Run(
      "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO) VALUES (1, 'a');"
      "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO) VALUES (5, 'b');"
      "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO) VALUES (9, 'c');");
  ASSERT_TRUE(SelectSQL(Cds, Qry, "SELECT ID_PARAMETRO FROM CONFIG_PARAMETRO ORDER BY 1"));
  // Moves to the second row (5) so the test can check that RetornaInSQL restores the position
  // after walking every row.
  Cds.Next();
  EXPECT_EQ(RetornaInSQL(Cds, "ID_PARAMETRO", ", "), "1, 5, 9");
  EXPECT_EQ(Cds.FieldByName("ID_PARAMETRO").AsInteger(), 5);

  // An empty result gives empty text.
  ASSERT_TRUE(SelectSQL(Cds, Qry, "SELECT ID_PARAMETRO FROM CONFIG_PARAMETRO WHERE ID_PARAMETRO < 0"));
  EXPECT_EQ(RetornaInSQL(Cds, "ID_PARAMETRO", ", "), "");
  Cds.Close();
  // On a closed row set the fourth argument is returned unchanged.
  EXPECT_EQ(RetornaInSQL(Cds, "ID_PARAMETRO", ", ", "como veio"), "como veio");
}

TEST_F(DataBaseUtilsTest, NovoIDAdvancesTheGeneratorAndTakesOnlyPlainNames) {
  const auto first = NovoID(Con, "GEN_ID_AGENDAMENTO", 1);
  // Each call advances the generator by the step 1. The first value depends on earlier use, so
  // only the differences are checked.
  EXPECT_EQ(NovoID(Con, "GEN_ID_AGENDAMENTO", 1), first + 1);
  EXPECT_EQ(NovoID(Con, "GEN_ID_AGENDAMENTO", 1), first + 2);
  // A name carrying more than a generator name raises EDatabaseError instead of being run.
  EXPECT_THROW(NovoID(Con, "GEN_ID_AGENDAMENTO,0) FROM RDB$DATABASE; --", 1), EDatabaseError);
}

TEST_F(DataBaseUtilsTest, QueryFormsReturnNothingForABlankStatementAndRaiseOnRefusal) {
  // Blank or whitespace-only statements give nullptr.
  EXPECT_EQ(SelectSQL(Con, "   "), nullptr);
  EXPECT_EQ(UpdateSQL(Con, " \n"), nullptr);
  EXPECT_THROW(UpdateSQL(Con, "DELETE FROM NAO_EXISTE"), EDatabaseError);
  // A trailing semicolon and space are accepted.
  const auto query = SelectSQL(Con, "SELECT COUNT(*) FROM CONFIG_PARAMETRO; ");
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->Field(0).AsInteger(), 0);
}

TEST_F(DataBaseUtilsTest, NamedMarkersBindInTheirOrderAndQuotesStayText) {
  // The values bind to :ID, :PARAMETRO and :VALOR by position. The quoted ':nao_e_marcador' is a
  // literal and is stored as written, and the quoted second value is stored as plain text.
  UpdateSQL(Con,
            "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) "
            "VALUES (:ID, :PARAMETRO, :VALOR, ':nao_e_marcador')",
            {TValue(42), TValue("x'); DELETE FROM CONFIG_PARAMETRO; --"), TValue("ação")});
  EXPECT_EQ(Dados.Query("SELECT ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO FROM CONFIG_PARAMETRO"),
            (Rows{{"42", "x'); DELETE FROM CONFIG_PARAMETRO; --", "ação", ":nao_e_marcador"}}));
}

TEST_F(DataBaseUtilsTest, MensagemComDadosFillsPlaceholdersFromTheCurrentRow) {
  ASSERT_TRUE(SelectSQL(Cds, Qry,
                        "SELECT 7 AS ID, CAST(NULL AS TIMESTAMP) AS CRIADO, CAST(2.5 AS DOUBLE PRECISION) AS VALOR, "
                        "CAST('2024-01-31 22:00:00.123' AS TIMESTAMP) AS QUANDO FROM RDB$DATABASE"));
  // Bracketed names take the current row's field. The NULL timestamp gives empty text, the double
  // gives 2.5, and the timestamp gives day/month/year with milliseconds. Unknown names and names
  // differing in letter case stay as written.
  EXPECT_EQ(MensagemComDados("[ID]|[CRIADO]|[VALOR]|[QUANDO]|[FALTA]|[id]", Cds),
            "7||2.5|31/01/2024 22:00:00.123|[FALTA]|[id]");
}

}  // namespace
