/*
 * Checks ParseServiceSwitches, which turns the arguments into flags, switch values, Root, Unknown
 * and MissingValue, and RunCommandSwitches, which acts on that result. RunCommandSwitches writes
 * to the given streams and returns an exit code for install, uninstall, pause and continue. It
 * returns nullopt when the run is left to the caller, and 2 for a mistyped command line. The
 * command fixture puts the systemd unit under a temporary root and the instance file in a temp
 * folder, so installs and signals touch only those.
 */
#include "service/ServiceSwitches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ControlSignalsChild.h"
#include "platform/ServiceManager.h"
#include "support/ProgramFolder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Lists the set flags in a fixed order, whatever the argument order, so "/JSON -Status" reads
// "STATUS JSON".
std::string Flags(const TServiceSwitches& s) {
  std::string text;
  for (const auto& [on, name] :
       {std::pair{s.Help, "HELP"}, std::pair{s.Version, "VERSION"}, std::pair{s.Install, "INSTALL"},
        std::pair{s.Uninstall, "UNINSTALL"}, std::pair{s.Silent, "SILENT"}, std::pair{s.Pause, "PAUSE"},
        std::pair{s.Continue, "CONTINUE"}, std::pair{s.Parametros, "PARAMETROS"},
        std::pair{s.Foreground, "FOREGROUND"}, std::pair{s.Once, "ONCE"}, std::pair{s.Status, "STATUS"},
        std::pair{s.Json, "JSON"}, std::pair{s.Backup, "BACKUP"}})
    if (on) text += std::string(text.empty() ? "" : " ") + name;
  return text;
}

TEST(ServiceSwitches, AWordAfterADashOrSlashInAnyCaseIsASwitch) {
  struct Caso {
    std::vector<std::string> Args;
    std::string Flags;
    std::string Root;
    std::vector<std::string> Unknown;
  };
  // One leading dash or slash works for every switch, and "--help" and "--Version" are accepted
  // too, but "--install" and "--h" are not. "/Json" alone sets JSON yet is also listed as unknown.
  // -ROOT= splits at the first "=", and an empty root is unknown.
  const std::vector<Caso> casos = {
      {{}, "", "", {}},
      {{"-INSTALL"}, "INSTALL", "", {}},
      {{"/install", "-Silent"}, "INSTALL SILENT", "", {}},
      {{"/UnInstall", "/SILENT"}, "UNINSTALL SILENT", "", {}},
      {{"-pause"}, "PAUSE", "", {}},
      {{"/CONTINUE"}, "CONTINUE", "", {}},
      {{"-foreground"}, "FOREGROUND", "", {}},
      {{"/Once"}, "ONCE", "", {}},
      {{"-HELP", "--help", "/?", "-h"}, "HELP", "", {}},
      {{"--Version"}, "VERSION", "", {}},
      {{"/parametros"}, "PARAMETROS", "", {}},
      {{"-status"}, "STATUS", "", {}},
      {{"/JSON", "-Status"}, "STATUS JSON", "", {}},
      {{"-BACKUP"}, "BACKUP", "", {}},
      // JSON only shapes the STATUS report.
      {{"/Json"}, "JSON", "", {"/Json"}},
      {{"-install", "-root=/tmp/imagem"}, "INSTALL", "/tmp/imagem", {}},
      {{"/ROOT=/a=b"}, "", "/a=b", {}},
      {{"install", "--install", "-", "/", "-installx", "-root=", "/tmp/x", "--", "--h", "-help=1"}, "", "",
       {"install", "--install", "-", "/", "-installx", "-root=", "/tmp/x", "--", "--h", "-help=1"}},
  };
  for (const Caso& c : casos) {
    const TServiceSwitches s = ParseServiceSwitches(c.Args);
    const std::string args = ::testing::PrintToString(c.Args);
    EXPECT_EQ(Flags(s), c.Flags) << args;
    EXPECT_EQ(s.Root, c.Root) << args;
    EXPECT_EQ(s.Unknown, c.Unknown) << args;
  }
}

TEST(ServiceSwitches, ASwitchWithAValueTakesTheNextArgumentAsItStands) {
  struct Caso {
    std::vector<std::string> Args;
    std::string Parametro, EmailTeste, MissingValue;
    std::vector<std::string> Unknown;
  };
  // The next argument is taken even when it looks like a switch ("/ONCE"). With no argument left,
  // MissingValue names the switch. An empty value or one starting with "=" also sets MissingValue,
  // and the value goes to Unknown.
  const std::vector<Caso> casos = {
      {{"-PARAMETRO", "BackupModo"}, "BackupModo", "", "", {}},
      {{"/parametro", "BackupRestauraPastas=/mnt/a;/mnt/b"}, "BackupRestauraPastas=/mnt/a;/mnt/b", "", "", {}},
      {{"-PARAMETRO", "/ONCE"}, "/ONCE", "", "", {}},
      {{"-EmailTeste", "dono@loja.com.br", "-x"}, "", "dono@loja.com.br", "", {"-x"}},
      {{"-PARAMETRO"}, "", "", "-PARAMETRO", {}},
      {{"-PARAMETRO", "=1"}, "", "", "-PARAMETRO", {"=1"}},
      {{"/EMAILTESTE", ""}, "", "", "/EMAILTESTE", {""}},
      {{"--parametro", "x"}, "", "", "", {"--parametro", "x"}},
  };
  for (const Caso& c : casos) {
    const TServiceSwitches s = ParseServiceSwitches(c.Args);
    const std::string args = ::testing::PrintToString(c.Args);
    EXPECT_EQ(s.Parametro.value_or(""), c.Parametro) << args;
    EXPECT_EQ(s.EmailTeste.value_or(""), c.EmailTeste) << args;
    EXPECT_EQ(s.MissingValue, c.MissingValue) << args;
    EXPECT_EQ(s.Unknown, c.Unknown) << args;
    // In these cases Invalid() holds exactly when a value is missing or some argument is unknown.
    EXPECT_EQ(s.Invalid(), !c.MissingValue.empty() || !c.Unknown.empty()) << args;
    EXPECT_EQ(Flags(s), "") << args;
  }
}

// RESTAURA's file is taken as it stands; a bare DADOS or XML may follow, then a
// destination, which only a switch of this program ends.
TEST(ServiceSwitches, RestauraTakesItsFileThenAnOptionalDatabaseAndDestination) {
  struct Caso {
    std::vector<std::string> Args;
    std::string Restaura, Banco, Destino, Flags, MissingValue;
    std::vector<std::string> Unknown;
  };
  // The database word is upper-cased; any other word is the destination, after which a bare DADOS
  // is unknown. A switch of this program ("/once", "-SILENT") ends the list, while an unknown "-x"
  // is neither a destination nor a flag.
  const std::vector<Caso> casos = {
      {{"-RESTAURA", "/mnt/b/Quarta.zip"}, "/mnt/b/Quarta.zip", "", "", "", "", {}},
      {{"/restaura", "/ONCE"}, "/ONCE", "", "", "", "", {}},
      {{"-Restaura", "a.zip", "xml"}, "a.zip", "XML", "", "", "", {}},
      {{"-RESTAURA", "a.zip", "Dados", "/srv/r"}, "a.zip", "DADOS", "/srv/r", "", "", {}},
      {{"-RESTAURA", "a.FBK", "/srv/r/LOJA.FDB", "-SILENT"}, "a.FBK", "", "/srv/r/LOJA.FDB", "SILENT", "", {}},
      {{"-RESTAURA", "a.zip", "r", "DADOS"}, "a.zip", "", "r", "", "", {"DADOS"}},
      {{"-RESTAURA", "a.zip", "/once"}, "a.zip", "", "", "ONCE", "", {}},
      {{"-RESTAURA", "a.zip", "-x"}, "a.zip", "", "", "", "", {"-x"}},
      {{"-RESTAURA"}, "", "", "", "", "-RESTAURA", {}},
      {{"-RESTAURA", ""}, "", "", "", "", "-RESTAURA", {""}},
      {{"-RESTAURA", "=a.zip"}, "", "", "", "", "-RESTAURA", {"=a.zip"}},
  };
  for (const Caso& c : casos) {
    const TServiceSwitches s = ParseServiceSwitches(c.Args);
    const std::string args = ::testing::PrintToString(c.Args);
    EXPECT_EQ(s.Restaura.value_or(""), c.Restaura) << args;
    EXPECT_EQ(s.RestauraBanco, c.Banco) << args;
    EXPECT_EQ(s.RestauraDestino, c.Destino) << args;
    EXPECT_EQ(Flags(s), c.Flags) << args;
    EXPECT_EQ(s.MissingValue, c.MissingValue) << args;
    EXPECT_EQ(s.Unknown, c.Unknown) << args;
  }
}

TEST(ServiceSwitches, TheProgramNameIsNoArgument) {
  // argv[0] is skipped even though its last path part reads like a switch word.
  const char* argv[] = {"/opt/INSTALL", "-once"};
  const TServiceSwitches s = ParseServiceSwitches(2, argv);
  EXPECT_EQ(Flags(s), "ONCE");
  EXPECT_TRUE(s.Unknown.empty());
}

class ServiceSwitchesCommand : public ::testing::Test {
 protected:
  static std::string MadeFolder(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  // Both streams are cleared first, so each check sees only this call's output.
  std::optional<int> Run(const std::vector<std::string>& args) {
    Out.str("");
    Err.str("");
    return RunCommandSwitches(ParseServiceSwitches(args), Executable, InstanceFile, Out, Err);
  }

  TempFolder Folder;
  // An image's root: it exists, as -INSTALL -ROOT= requires.
  std::string Root = MadeFolder(Folder.Path() + "root");
  std::string Executable = "/opt/Tirsel/Mercatil/Servico/TirselSvcBackup";
  std::string InstanceFile = Folder.Path() + "TirselSvcBackup.pid";
  TSystemdUnit Unit{Root};
  std::ostringstream Out, Err;
};

// Install writes the unit text for Executable and the wants link. A second uninstall fails with
// exit 1 and a message on Err, and -silent keeps both streams empty on success and failure alike.
TEST_F(ServiceSwitchesCommand, InstallAndUninstallReportOnTheTerminalUnlessSilent) {
  EXPECT_EQ(Run({"-INSTALL", "-ROOT=" + Root}), 0);
  EXPECT_EQ(Out.str(), "Serviço TirselBackup instalado com sucesso (" + Unit.UnitPath() + ")\n");
  EXPECT_EQ(ReadFileText(Unit.UnitPath()), SystemdUnitText(Executable));
  EXPECT_TRUE(fs::is_symlink(Unit.WantsPath()));

  EXPECT_EQ(Run({"/uninstall", "/root=" + Root}), 0);
  EXPECT_EQ(Out.str(), "Serviço TirselBackup desinstalado com sucesso\n");
  EXPECT_FALSE(fs::exists(Unit.UnitPath()));

  EXPECT_EQ(Run({"/uninstall", "/root=" + Root}), 1);
  EXPECT_EQ(Out.str(), "");
  EXPECT_EQ(Err.str().rfind("Falha ao desinstalar o serviço TirselBackup: ", 0), 0u) << Err.str();

  EXPECT_EQ(Run({"-install", "-silent", "-root=" + Root}), 0);
  EXPECT_EQ(Run({"-uninstall", "-silent", "-root=" + Root}), 0);
  EXPECT_EQ(Run({"-uninstall", "-silent", "-root=" + Root}), 1);
  EXPECT_EQ(Out.str() + Err.str(), "");
}

TEST_F(ServiceSwitchesCommand, InstallWinsOverUninstall) {
  // With both switches given, install runs and the unit file remains.
  EXPECT_EQ(Run({"-UNINSTALL", "-INSTALL", "-SILENT", "-ROOT=" + Root}), 0);
  EXPECT_TRUE(fs::exists(Unit.UnitPath()));
}

TEST_F(ServiceSwitchesCommand, PauseAndContinueReachTheRunningInstance) {
  // A child process registered in InstanceFile; Next returns the name of each control request it
  // receives, in order.
  TInstanceChild service(InstanceFile);
  ASSERT_TRUE(service.Ready());

  EXPECT_EQ(Run({"-PAUSE"}), 0);
  EXPECT_EQ(service.Next(), "Pause");
  EXPECT_EQ(Out.str(), "Pedido de pausa enviado ao processo " + std::to_string(service.Pid()) + "\n");
  EXPECT_EQ(Run({"/continue", "/silent"}), 0);
  EXPECT_EQ(service.Next(), "Continue");
  EXPECT_EQ(Out.str(), "");

  ::kill(service.Pid(), SIGTERM);
  EXPECT_EQ(service.Next(), "Stop");
  EXPECT_EQ(service.Join(), 0);
  // Once the child has stopped and been joined, a pause request finds no instance and exits 1.
  EXPECT_EQ(Run({"-pause"}), 1);
  EXPECT_EQ(Err.str().rfind("Falha ao pedir a pausa: Nenhuma instância em execução", 0), 0u) << Err.str();
}

TEST_F(ServiceSwitchesCommand, TheOtherSwitchesLeaveTheRunToTheCaller) {
  // Each of these returns nullopt and installs nothing.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"-FOREGROUND"},
                                             {"-ONCE"},
                                             {"-SILENT"},
                                             {"-PARAMETROS"},
                                             {"-PARAMETRO", "BackupModo=1"},
                                             {"-EMAILTESTE", "dono@loja.com.br"},
                                             {"-RESTAURA", "/mnt/b/Quarta.zip"}})
    EXPECT_EQ(Run(args), std::nullopt) << ::testing::PrintToString(args);
  EXPECT_FALSE(fs::exists(Unit.UnitPath()));
}

TEST_F(ServiceSwitchesCommand, AMistypedCommandLineRunsNothingAndWinsOverEveryOtherSwitch) {
  // One unknown argument makes the call return 2 before -INSTALL runs. The error line is followed
  // by the usage text, and a switch missing its value is handled the same way.
  EXPECT_EQ(Run({"-INSTALL", "-ROOT=" + Root, "-HELP", "-instal"}), 2);
  EXPECT_FALSE(fs::exists(Unit.UnitPath()));
  EXPECT_EQ(Out.str(), "");
  EXPECT_EQ(Err.str().rfind("TirselSvcBackup: argumento desconhecido: -instal\nUso: TirselSvcBackup [", 0), 0u)
      << Err.str();
  EXPECT_EQ(Run({"-INSTALL", "-ROOT=" + Root, "-RESTAURA"}), 2);
  EXPECT_FALSE(fs::exists(Unit.UnitPath()));
  EXPECT_EQ(Err.str().rfind("TirselSvcBackup: falta o valor de -RESTAURA\nUso: TirselSvcBackup [", 0), 0u)
      << Err.str();
}

}  // namespace
