/*
 * Tests how the session's connections get their parameters and how SessionStart and SessionStop
 * drive them. Before each connect a handler sets default parameters and then looks for Config.ini.
 * Without the file, and with the databases in the expected Base folder, it writes the file. With
 * the file, the file's non-empty values override the defaults. Tests trigger the handler by
 * executing a statement on ConDADOS, then check the resulting parameters, the file's text and
 * mode, and the log.
 */
#include "session/UnitSession.Data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "DatabaseDefaults.h"
#include "FirebirdDatabase.h"
#include "common/IniFile.h"
#include "session/UnitSession.Parametro.Data.h"
#include "session/db/EDatabaseError.h"
#include "support/SessionFixture.h"

namespace {

namespace fs = std::filesystem;

class SessionTest : public SessionFixture {};

TEST_F(SessionTest, AFirstRunWithTheDatabasesInPlaceWritesConfigIniForBothConnections) {
  // The product's layout: the databases in Base/ beside the program folder, no Config.ini yet.
  const std::string base = Program.Root() + "Tirsel/Mercatil/Base/";
  fs::create_directories(base);
  fs::copy_file(Dados.Path(), base + "DADOS.FDB");
  fs::copy_file(XmlPath, base + "XML.FDB");
  // Removing Config.ini makes the connect take the first-run path.
  fs::remove(ConfigIniPath());

  // The first statement opens the connection, which runs the before-connect handler.
  Session.ConDADOS.Execute("SELECT 1 FROM RDB$DATABASE");

  EXPECT_EQ(ReadFileText(ConfigIniPath()),
            "[DADOS]\nDatabase=" + base + "DADOS.FDB\nProtocol=Local\n[XML]\nDatabase=" + base +
                "XML.FDB\nProtocol=Local\n");
  struct stat st {};
  ASSERT_EQ(stat(ConfigIniPath().c_str(), &st), 0);
  // Only the owner may read or write the file, mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "Config.ini may come to hold the database password";
  const std::string log = Log();
  EXPECT_NE(log.find("-Registra: Arquivo de configuração = " + ConfigIniPath() + ";"), std::string::npos);
  EXPECT_NE(log.find("DataSession.ConDADOSBeforeConnect = OK;"), std::string::npos);
}

TEST_F(SessionTest, WithoutConfigIniOrDatabasesNothingIsWrittenAndTheConnectFails) {
  fs::remove(ConfigIniPath());
  EXPECT_THROW(Session.ConDADOS.Execute("SELECT 1 FROM RDB$DATABASE"), EDatabaseError);
  EXPECT_FALSE(fs::exists(ConfigIniPath()));
  // With no file and no databases, the Database parameter stays at the default path under the
  // program root.
  EXPECT_EQ(Session.ConDADOS.Params().Value("Database"), Program.Root() + "Tirsel/Mercatil/Base/DADOS.FDB");
}

TEST_F(SessionTest, ConfigIniOverridesOnlyWithValuesThatAreNotEmpty) {
  // The empty Password line keeps the default. Protocol is not in the file, so it stays Local.
  WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\nPassword=\nUser_Name=OPERADOR\nCharacterSet=UTF8\n");
  Session.ConDADOS.Execute("SELECT 1 FROM RDB$DATABASE");
  const TConnectionParams& params = Session.ConDADOS.Params();
  EXPECT_EQ(params.Value("Database"), Dados.Path());
  EXPECT_EQ(params.Value("User_Name"), "OPERADOR");
  EXPECT_EQ(params.Value("Password"), TIRSEL_DB_PASSWORD_DEFAULT);
  EXPECT_EQ(params.Value("Protocol"), "Local");
  EXPECT_EQ(params.Value("CharacterSet"), "UTF8");
}

TEST_F(SessionTest, TheBeforeConnectHandlerLogsItsStepsAndNeverThePassword) {
  WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\nPassword=s3gredo-da-loja\n");
  Session.ConDADOS.Execute("SELECT 1 FROM RDB$DATABASE");
  const std::string log = Log();
  for (const char* line :
       {"DataSession.ConDADOSBeforeConnect:", "-Configura: Parâmetro(s) padrão;", "-Verifica: Arquivo de configuração;",
        "-Configura: Parâmetro(s) definidos;", "-Carrega: Arquivo de configuração = ", "DataSession.ConDADOSBeforeConnect;"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // Neither the configured password nor the default one may appear anywhere in the log.
  EXPECT_EQ(log.find("s3gredo-da-loja"), std::string::npos);
  EXPECT_EQ(log.find(TIRSEL_DB_PASSWORD_DEFAULT), std::string::npos);
}

TEST_F(SessionTest, SessionStartLoadsTheParametersAndSessionStopClosesBothConnections) {
  // Opening ConXML first gives SessionStop two open connections to close.
  Session.ConXML.Execute("SELECT 1 FROM RDB$DATABASE");
  EXPECT_TRUE(Session.SessionStart());
  // SessionStart writes NFCeTimerOn as "0" and LogAtivo=1 into Config.ini.
  EXPECT_EQ(Dados.Value("SELECT VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'NFCeTimerOn'"), "0");
  EXPECT_EQ(IniFile(ConfigIniPath()).ReadString("LOG", "LogAtivo", "?"), "1");
  EXPECT_TRUE(Session.LogAtivo());
  EXPECT_TRUE(Session.SessionStop());
  EXPECT_FALSE(Session.ConDADOS.Connected());
  EXPECT_FALSE(Session.ConXML.Connected());
}

TEST_F(SessionTest, TheLogSwitchInConfigIniSilencesTheService) {
  WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\n[LOG]\nLogAtivo=0\n");
  Session.SessionStart();
  EXPECT_FALSE(Session.LogAtivo());
  // "sim" is not "1", so logging stays off.
  WriteConfigIni("[DADOS]\nDatabase=" + Dados.Path() + "\n[LOG]\nLogAtivo=sim\n");
  Session.SessionStart();
  EXPECT_FALSE(Session.LogAtivo()) << "only 1 switches it on";
}

TEST_F(SessionTest, AWrongDatabasePathReachesTheCallerWithTheDatabasesMessageInTheLog) {
  WriteConfigIni("[DADOS]\nDatabase=/srv/nao/existe/DADOS.FDB\n");
  // The database error propagates out of SessionStart, and the bad path is still written to the
  // log first.
  EXPECT_THROW(Session.SessionStart(), EDatabaseError);
  EXPECT_NE(Log().find("/srv/nao/existe/DADOS.FDB"), std::string::npos);
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'NFCeTimerOn'"), "0")
      << "nothing reached the real database";
}

TEST_F(SessionTest, GravaAtualizacoesNamesTheRowSetInItsLogLine) {
  // GravaParametro saves through GravaAtualizacoes, whose log line names the row set "Parametro".
  Session.Parametros().GravaParametro("Exemplo", "1");
  EXPECT_NE(Log().find("-Registro(s) do Parametro gravado(s) com sucesso\r\n"), std::string::npos);
  EXPECT_NE(Log().find("DataSession.GravaAtualizacoes = Sim;"), std::string::npos);
}

}  // namespace
