// A Firebird server on TCP is how several computers of a shop share the databases.
#include <gtest/gtest.h>

#include "session/db/EDatabaseError.h"
#include "session/db/TConnection.h"
#include "support/DadosDatabase.h"
#include "support/FirebirdServer.h"

namespace {

class ServerConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server.Running() && Server.Problem().empty()) << Server.Problem();
    Connection.BeforeConnect = [this](TConnection& c) {
      ++Connects;
      c.Params().Clear();
      c.Params().Add("Database=" + Dados.Path());
      c.Params().Add("User_Name=SYSDBA");
      c.Params().Add("Password=" + Server.Password());
      c.Params().Add("Protocol=TCPIP");
      c.Params().Add("Server=127.0.0.1");
      c.Params().Add("Port=" + std::to_string(Server.Port()));
    };
  }

  DadosDatabase Dados;  // made through the embedded engine first, then served
  FirebirdServer Server;
  TConnection Connection{"ConDADOS"};
  int Connects = 0;
};

TEST_F(ServerConnectionTest, ReachesTheDatabaseThroughTheServer) {
  Connection.Execute("INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR) VALUES (-1, 'Rede', 'Ação')");
  const TResult result =
      Connection.Execute("SELECT VALOR, MON$REMOTE_PROTOCOL FROM CONFIG_PARAMETRO, MON$ATTACHMENTS "
                         "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  ASSERT_EQ(result.Rows.size(), 1u);
  EXPECT_EQ(result.Rows[0][0].AsString(), "Ação");
  EXPECT_EQ(result.Rows[0][1].AsString(), "TCPv4");
}

TEST_F(ServerConnectionTest, ALostConnectionIsReopenedByTheNextStatement) {
  Connection.Execute("SELECT 1 FROM RDB$DATABASE");
  Server.Kill();
  EXPECT_THROW(Connection.Execute("SELECT 1 FROM RDB$DATABASE"), EDatabaseError);
  EXPECT_FALSE(Connection.Connected()) << "a dead attachment is not kept";
  Server.Start();
  EXPECT_EQ(Connection.Execute("SELECT 1 FROM RDB$DATABASE").Rows.size(), 1u);
  EXPECT_EQ(Connects, 2) << "the parameters are set again before the reconnect";
}

TEST_F(ServerConnectionTest, AWrongPasswordIsRefusedWithTheServersMessage) {
  Connection.BeforeConnect = [this](TConnection& c) {
    c.Params().Clear();
    c.Params().Add("Database=" + Dados.Path());
    c.Params().Add("User_Name=SYSDBA");
    c.Params().Add("Password=errada");
    c.Params().Add("Protocol=TCPIP");
    c.Params().Add("Server=127.0.0.1/" + std::to_string(Server.Port()));
  };
  try {
    Connection.Execute("SELECT 1 FROM RDB$DATABASE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
  }
}

}  // namespace
