// A Firebird server on TCP is how several computers of a shop share the databases.
#include <gtest/gtest.h>

#include <chrono>

#include "session/db/EDatabaseError.h"
#include "session/db/TConnection.h"
#include "support/DadosDatabase.h"
#include "FirebirdServer.h"
#include "support/SilentServer.h"

namespace {

// The fixture's BeforeConnect replaces all parameters on each connect to point at the server over
// TCP, and counts the connects.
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

  // Members are built in declaration order, so the database exists before the server object is
  // constructed.
  DadosDatabase Dados;  // made through the embedded engine first, then served
  demo::FirebirdServer Server;
  TConnection Connection{"ConDADOS"};
  int Connects = 0;
};

TEST_F(ServerConnectionTest, ReachesTheDatabaseThroughTheServer) {
  Connection.Execute("INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR) VALUES (-1, 'Rede', 'Ação')");
  // MON$REMOTE_PROTOCOL reading TCPv4 shows the attachment went through the server rather than a
  // local open.
  const TResult result =
      Connection.Execute("SELECT VALOR, MON$REMOTE_PROTOCOL FROM CONFIG_PARAMETRO, MON$ATTACHMENTS "
                         "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  ASSERT_EQ(result.Rows.size(), 1u);
  EXPECT_EQ(result.Rows[0][0].AsString(), "Ação");
  EXPECT_EQ(result.Rows[0][1].AsString(), "TCPv4");
}

TEST_F(ServerConnectionTest, ALostConnectionIsReopenedByTheNextStatement) {
  Connection.Execute("SELECT 1 FROM RDB$DATABASE");
  // After the server dies, one statement fails and drops the connection. The next statement after
  // restart reconnects and runs BeforeConnect again, so Connects becomes 2.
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
    // Here the port goes inside Server in the host/port form instead of a separate Port entry.
    c.Params().Add("Server=127.0.0.1/" + std::to_string(Server.Port()));
  };
  try {
    Connection.Execute("SELECT 1 FROM RDB$DATABASE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
  }
}

// Without a bound the client waits minutes for a server that accepts and never answers,
// once for every statement that tries to reopen the connection.
TEST(SilentServerConnection, AnAttachThatGetsNoAnswerEndsAtTheTimeoutAndIsNotRetriedUntilClosed) {
  SilentServer server;
  ASSERT_NE(server.Port(), 0);
  TConnection connection{"ConDADOS"};
  // ConnectTimeout=1 bounds the wait for the silent server.
  connection.BeforeConnect = [&](TConnection& c) {
    c.Params().Clear();
    c.Params().Add("Database=/srv/firebird/DADOS.FDB");
    c.Params().Add("User_Name=SYSDBA");
    c.Params().Add("Password=masterkey");
    c.Params().Add("Protocol=TCPIP");
    c.Params().Add("Server=127.0.0.1");
    c.Params().Add("Port=" + std::to_string(server.Port()));
    c.Params().Add("ConnectTimeout=1");
  };

  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(connection.Execute("SELECT 1 FROM RDB$DATABASE"), EDatabaseError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "bounded by the time-out";
  // After the timed-out attach, both Execute and Open fail again, while the server still sees only
  // one connection attempt.
  EXPECT_THROW(connection.Execute("SELECT 1 FROM RDB$DATABASE"), EDatabaseError);
  EXPECT_THROW(connection.Open(), EDatabaseError);
  EXPECT_EQ(server.TakeConnections(), 1) << "later statements fail without a new attempt";

  // Close lets the next Open make a fresh attempt.
  connection.Close();
  EXPECT_THROW(connection.Open(), EDatabaseError);
  EXPECT_EQ(server.TakeConnections(), 1) << "a closed connection tries again";
}

}  // namespace
