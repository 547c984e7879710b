#include "session/db/TRowSet.h"

#include <gtest/gtest.h>

#include "session/db/EDatabaseError.h"
#include "support/DadosDatabase.h"

namespace {

class TRowSetTest : public ::testing::Test {
 protected:
  DadosDatabase Dados;
  TConnection Connection{"ConDADOS"};
  TQuery Query{"QryParametro", &Connection};
  TRowSet Cds{"CdsParametro", &Query};

  void SetUp() override {
    Connection.Params().Add("Database=" + Dados.Path());
    Connection.Params().Add("User_Name=SYSDBA");
    Dados.Run(
        "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (10, 'A', '1', 'A');"
        "INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (11, 'B', '2', 'B');");
  }

  void OpenAll() {
    Query.SetSQL("SELECT * FROM CONFIG_PARAMETRO ORDER BY ID_PARAMETRO");
    Cds.Open();
  }
};

TEST_F(TRowSetTest, ReadsTypedColumnsWithTheirDeclaredWidths) {
  OpenAll();
  ASSERT_EQ(Cds.RecordCount(), 2);
  EXPECT_EQ(Cds.FieldByName("PARAMETRO").Def().Size, 64);
  EXPECT_EQ(Cds.FieldByName("VALOR").Def().Size, 100);
  EXPECT_EQ(Cds.FieldByName("ID_PARAMETRO").Def().Type, TFieldType::Integer);
  EXPECT_EQ(Cds.FieldByName("id_parametro").AsInteger(), 10);
  Cds.Next();
  EXPECT_EQ(Cds.FieldByName("VALOR").AsString(), "2");
  Cds.Next();
  EXPECT_TRUE(Cds.Eof());
  EXPECT_THROW(Cds.FieldByName("NADA"), EDatabaseError);
}

TEST_F(TRowSetTest, WritesBackEditsInsertsAndDeletesByKey) {
  OpenAll();
  Cds.Edit();
  Cds.FieldByName("VALOR").SetAsString("João d'Ávila");
  Cds.Post();
  Cds.Next();
  Cds.Delete();
  Cds.Append();
  Cds.FieldByName("ID_PARAMETRO").SetAsInteger(-1);
  Cds.FieldByName("PARAMETRO").SetAsString("C");
  Cds.FieldByName("VALOR").SetAsString("ç");
  Cds.Post();
  EXPECT_EQ(Cds.ChangeCount(), 3);
  Cds.ApplyUpdates();
  EXPECT_EQ(Cds.ChangeCount(), 0);

  EXPECT_EQ(Dados.Query("SELECT PARAMETRO, VALOR FROM CONFIG_PARAMETRO ORDER BY PARAMETRO"),
            (Rows{{"A", "João d'Ávila"}, {"C", "ç"}}));
  EXPECT_NE(Dados.Value("SELECT ID_PARAMETRO FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'C'"), "-1")
      << "the database assigns the identifier";
}

TEST_F(TRowSetTest, ARefusedChangeRaisesTheDatabasesMessageAndWritesNothing) {
  OpenAll();
  Cds.Edit();
  Cds.FieldByName("VALOR").SetAsString("novo");
  Cds.Post();
  Cds.Append();
  Cds.FieldByName("ID_PARAMETRO").SetAsInteger(11);  // the key of an existing row
  Cds.FieldByName("PARAMETRO").SetAsString("D");
  Cds.Post();
  try {
    Cds.ApplyUpdates();
    FAIL() << "the duplicate key must be refused";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("PRIMARY"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Dados.Value("SELECT VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'A'"), "1");
  EXPECT_EQ(Cds.ChangeCount(), 2) << "the changes stay pending";
}

TEST_F(TRowSetTest, AnUpdateOfARowRemovedMeanwhileIsRefused) {
  OpenAll();
  Dados.Run("DELETE FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'A';");
  Cds.Edit();
  Cds.FieldByName("VALOR").SetAsString("x");
  Cds.Post();
  EXPECT_THROW(Cds.ApplyUpdates(), EDatabaseError);
}

TEST_F(TRowSetTest, KeepsMillisecondsOfTimestampsBothWays) {
  const TDateTime moment = EncodeDateTime(2024, 1, 31, 22, 0, 0, 987);
  Connection.Execute("INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO, DATAHORA) VALUES (1, ?)",
                     {TValue::FromDateTime(moment)});
  Query.SetSQL("SELECT * FROM TAREFA_AGENDAMENTO_EXECUCAO");
  Cds.Open();
  EXPECT_EQ(FormatDataHora(Cds.FieldByName("DATAHORA").AsDateTime()), "31/01/2024 22:00:00.987");
}

TEST(TConnectionTest, AMissingDatabaseFileFailsWithTheDatabasesMessage) {
  TConnection connection("ConDADOS");
  connection.Params().Add("Database=/nonexistent/DADOS.FDB");
  try {
    connection.Execute("SELECT 1 FROM RDB$DATABASE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/DADOS.FDB"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(connection.Connected());
}

TEST(TConnectionTest, OpensOnDemandThroughBeforeConnect) {
  DadosDatabase dados;
  TConnection connection("ConDADOS");
  int calls = 0;
  connection.BeforeConnect = [&](TConnection& c) {
    ++calls;
    c.Params().Clear();
    c.Params().Add("Database=" + dados.Path());
  };
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.Execute("SELECT 1 FROM RDB$DATABASE").Rows.size(), 1u);
  connection.Execute("SELECT 1 FROM RDB$DATABASE");
  EXPECT_EQ(calls, 1);
  connection.Close();
  connection.Execute("SELECT 1 FROM RDB$DATABASE");
  EXPECT_EQ(calls, 2);
}

}  // namespace
