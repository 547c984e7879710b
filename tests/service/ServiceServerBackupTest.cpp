// A shop with several computers serves its databases with a Firebird server, whose
// attachments (the shop's programs, all day) keep the files open: the dumps must go
// through the server, on the server computer and on the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ServiceRun.h"
#include "support/Faketime.h"
#include "FirebirdServer.h"
#include "support/LocalTools.h"
#include "support/ScopedEnv.h"
#include "session/db/TConnection.h"

namespace {

namespace fs = std::filesystem;

const char* const Moment = "2024-05-15 10:00:00";  // a Wednesday

std::vector<std::pair<std::string, std::string>> ServerClock() {
  auto environment = FaketimeEnvironment(std::string("@") + Moment);
  environment.emplace_back("TZ", "America/Sao_Paulo");
  return environment;
}

class ServiceServerBackupTest : public ServiceRun {
 protected:
  void SetUp() override { ASSERT_TRUE(Server.Running() && Server.Problem().empty()) << Server.Problem(); }

  std::string Served(const std::string& database) const {
    return "127.0.0.1/" + std::to_string(Server.Port()) + ":" + database;
  }
  Rows ServedQuery(const std::string& select) const { return demo::QueryRows(Served(Tree.Dados()), select); }
  void ServedExecute(const std::string& script) const { demo::RunScript(Served(Tree.Dados()), script); }

  // Both databases of the tree through the server, with the server's login.
  void ConfigureServedDatabases(const std::string& dados, const std::string& xml) const {
    std::string ini;
    for (const auto& [section, database] : {std::pair{"DADOS", dados}, std::pair{"XML", xml}})
      ini += std::string("[") + section + "]\nDatabase=" + database + "\nProtocol=TCPIP\nServer=127.0.0.1\nPort=" +
             std::to_string(Server.Port()) + "\nUser_Name=SYSDBA\nPassword=" + Server.Password() + "\n";
    WriteFileText(Tree.PastaPrograma + "Config.ini", ini);
  }

  // One of the shop's programs, connected to the data database through the server with a
  // transaction open for the whole test.
  void AttachShopProgram(const std::string& dados) {
    ShopProgram.BeforeConnect = [this, dados](TConnection& c) {
      c.Params().Clear();
      for (const std::string& line : {"Database=" + dados, std::string("User_Name=SYSDBA"),
                                      "Password=" + Server.Password(), std::string("Protocol=TCPIP"),
                                      std::string("Server=127.0.0.1"), "Port=" + std::to_string(Server.Port())})
        c.Params().Add(line);
    };
    ShopProgram.StartTransaction();
    ShopProgram.Execute("SELECT COUNT(*) FROM PESSOAS");
  }

  // The archive's DADOS.FBK restored by gbak into a new database of its own.
  std::string Restore(const std::string& archive) {
    const std::string folder = Temp.Path() + "restaurado/";
    fs::create_directories(folder);
    EXPECT_TRUE(RunTool("unzip", {"-o", "-q", archive, "-d", folder}).Succeeded());
    const ProcessResult gbak = RunTool("gbak", {"-r", folder + "DADOS.FBK", folder + "DADOS.FDB"});
    EXPECT_TRUE(gbak.Succeeded()) << gbak.StdErrTail;
    return folder + "DADOS.FDB";
  }

  // The server's clients find their login in the environment, as gbak does.
  demo::FirebirdServer Server{ServerClock()};
  ScopedEnv User{"ISC_USER", std::string("SYSDBA")};
  ScopedEnv Password{"ISC_PASSWORD", Server.Password()};
  TConnection ShopProgram{"Loja"};
};

TEST_F(ServiceServerBackupTest, TheServerComputerDumpsThroughTheServiceManagerWhileTheShopIsConnected) {
  ConfigureServedDatabases(Tree.Dados(), Tree.Xml());
  AttachShopProgram(Tree.Dados());
  // What a run killed while the server wrote its dump left beside the database.
  const std::string leftover = Tree.PastaBase + ".tirsel-999999999-0123456789abcdef.tmp";
  WriteFileText(leftover, "dump interrompido");

  const ProcessResult run = Run(Moment);
  ASSERT_TRUE(run.Succeeded()) << run.StdErrTail;
  const std::string archive = Documents() + "Backup/Semana/Quarta.zip";
  const std::string log = Log("20240515");
  EXPECT_NE(log.find("-Removido resto de execução interrompida = " + leftover + ";"), std::string::npos);
  ASSERT_TRUE(fs::exists(archive)) << log;
  EXPECT_EQ(ServedQuery("SELECT PATH FROM SYSTEM_BACKUP"), (Rows{{archive}}));
  EXPECT_NE(log.find("-GBak pelo serviço do servidor = 127.0.0.1/" + std::to_string(Server.Port()) + ";"),
            std::string::npos);
  EXPECT_EQ(log.find(Server.Password()), std::string::npos) << "the login stays out of the log";
  for (const auto& entry : fs::directory_iterator(Tree.PastaBase))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tirsel-")) << "nothing left beside the database";

  const std::string restored = Restore(archive);
  ShopProgram.Close();
  Server.Kill();
  ExpectSameStableRows(restored);
}

// The copy mode locks the database through the session's connection to the server and
// copies the file beside it.
TEST_F(ServiceServerBackupTest, TheServerComputerCopiesTheServedDatabaseWhileTheShopIsConnected) {
  Parametro("BackupGbak", "2");
  ConfigureServedDatabases(Tree.Dados(), Tree.Xml());
  AttachShopProgram(Tree.Dados());

  ASSERT_TRUE(Run(Moment).Succeeded());
  const std::string archive = Documents() + "Backup/Semana/Quarta.zip";
  ASSERT_TRUE(fs::exists(archive)) << Log("20240515");
  const std::string folder = Temp.Path() + "copia/";
  fs::create_directories(folder);
  ASSERT_TRUE(RunTool("unzip", {"-o", "-q", archive, "DADOS.FDB", "-d", folder}).Succeeded());
  ShopProgram.Close();
  Server.Kill();
  ExpectSameStableRows(folder + "DADOS.FDB");
}

// Another computer of the shop: its Base folder holds no database, so it is not the
// server; its own backup row dumps through the server over the network into its folder.
TEST_F(ServiceServerBackupTest, AnotherComputerDumpsThroughTheServerOverTheNetwork) {
  Execute("UPDATE CONFIG_PARAMETRO SET VALOR = '0' WHERE PARAMETRO = 'BackupModo';");
  Tick("2024-05-15 09:00:00");  // registers the computer
  const std::string computer = Query("SELECT MAX(ID_CONFIGEQUIP) FROM CONFIG_EQUIPAMENTO_PC").at(0).at(0);
  const std::string servidor = Temp.Path() + "servidor/";
  fs::create_directories(servidor);
  fs::rename(Tree.Dados(), servidor + "DADOS.FDB");
  fs::rename(Tree.Xml(), servidor + "XML.FDB");
  ConfigureServedDatabases(servidor + "DADOS.FDB", servidor + "XML.FDB");
  AttachShopProgram(servidor + "DADOS.FDB");
  const std::string caixa = Documents() + "Caixa";
  demo::RunScript(Served(servidor + "DADOS.FDB"),
                  "INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) VALUES (-1, 'ttaBackup', 'Backup');"
                  "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, "
                  "AGENDAMENTO) SELECT 900, " + computer + ", ID_TAREFA, 'tagUnico', 'cmdBackupExecutar', "
                  "'2024-05-15 10:00:00' FROM TAREFA;"
                  "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING, VINTEGER) "
                  "VALUES (900, 'CAMINHO', '" + caixa + "', NULL);"
                  "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING, VINTEGER) "
                  "VALUES (900, 'ARQUIVO', 'Caixa', NULL);"
                  "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING, VINTEGER) "
                  "VALUES (900, 'DADOS', NULL, 1);");

  const ProcessResult run = Run("2024-05-15 10:01:00");
  ASSERT_TRUE(run.Succeeded()) << run.StdErrTail;
  const std::string log = Log("20240515");
  EXPECT_NE(log.find("-GBak pelo servidor = 127.0.0.1/" + std::to_string(Server.Port()) + ";"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Servidor = Não;"), std::string::npos);
  const std::string archive = caixa + "/Caixa.zip";
  ASSERT_TRUE(fs::exists(archive)) << log;
  EXPECT_EQ(demo::QueryRows(Served(servidor + "DADOS.FDB"),
                            "SELECT EXECUCAO IS NOT NULL FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = 900"),
            (Rows{{"TRUE"}}));
  const Rows people = demo::QueryRows(Served(servidor + "DADOS.FDB"), "SELECT * FROM PESSOAS ORDER BY 1");
  const std::string restored = Restore(archive);
  EXPECT_EQ(demo::QueryRows(restored, "SELECT * FROM PESSOAS ORDER BY 1"), people);
}

// A restore onto the served database is refused while the shop is connected; once it is
// not, the server's own process builds the new database, so the server opens it.
TEST_F(ServiceServerBackupTest, ARestoreOntoTheServedDatabaseWaitsForTheShopAndGoesThroughTheServer) {
  const std::string dump = Temp.Path() + "restaura/DADOS.FBK";
  fs::create_directories(Temp.Path() + "restaura");
  ASSERT_TRUE(RunTool("gbak", {"-b", Tree.Dados(), dump}).Succeeded());
  Execute("UPDATE CONFIG_PARAMETRO SET VALOR = '0' WHERE PARAMETRO = 'BackupModo';");
  Parametro("BackupRestauraPastas", Temp.Path());
  Parametro("MarcaDepoisDoDump", "1");
  ConfigureServedDatabases(Tree.Dados(), Tree.Xml());
  Tick("2024-05-15 09:00:00");  // registers the computer
  const std::string computer = ServedQuery("SELECT MAX(ID_CONFIGEQUIP) FROM CONFIG_EQUIPAMENTO_PC").at(0).at(0);
  ServedExecute("INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) VALUES (-1, 'ttaBackup', 'Backup');"
                "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, "
                "AGENDAMENTO) SELECT 901, " + computer + ", ID_TAREFA, 'tagUnico', 'cmdBackupRestaurar', "
                "'2024-05-15 10:00:00' FROM TAREFA;"
                "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING) "
                "VALUES (901, 'ARQUIVOFBK', '" + dump + "');"
                "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING) "
                "VALUES (901, 'ARQUIVOFDB', '" + Tree.Dados() + "');");
  const std::string mark = "SELECT COUNT(*) FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'MarcaDepoisDoDump'";

  AttachShopProgram(Tree.Dados());
  EXPECT_TRUE(Run("2024-05-15 10:01:00").Succeeded());
  EXPECT_NE(Log("20240515").find("-Arquivo FDB em uso, restauração recusada"), std::string::npos);
  ShopProgram.Close();
  EXPECT_EQ(ServedQuery(mark), (Rows{{"1"}})) << "the live database is untouched";

  EXPECT_TRUE(Run("2024-05-15 10:02:00").Succeeded());
  const std::string log = Log("20240515");
  EXPECT_NE(log.find("-GBak pelo serviço do servidor = 127.0.0.1/" + std::to_string(Server.Port()) + ";"),
            std::string::npos) << log;
  EXPECT_EQ(ServedQuery(mark), (Rows{{"0"}})) << "the server opens the restored database";
}

}  // namespace
