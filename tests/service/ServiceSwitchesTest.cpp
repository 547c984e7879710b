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

std::string Flags(const TServiceSwitches& s) {
  std::string text;
  for (const auto& [on, name] : {std::pair{s.Install, "INSTALL"}, std::pair{s.Uninstall, "UNINSTALL"},
                                 std::pair{s.Silent, "SILENT"}, std::pair{s.Pause, "PAUSE"},
                                 std::pair{s.Continue, "CONTINUE"}, std::pair{s.Foreground, "FOREGROUND"},
                                 std::pair{s.Once, "ONCE"}})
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
  const std::vector<Caso> casos = {
      {{}, "", "", {}},
      {{"-INSTALL"}, "INSTALL", "", {}},
      {{"/install", "-Silent"}, "INSTALL SILENT", "", {}},
      {{"/UnInstall", "/SILENT"}, "UNINSTALL SILENT", "", {}},
      {{"-pause"}, "PAUSE", "", {}},
      {{"/CONTINUE"}, "CONTINUE", "", {}},
      {{"-foreground"}, "FOREGROUND", "", {}},
      {{"/Once"}, "ONCE", "", {}},
      {{"-install", "-root=/tmp/imagem"}, "INSTALL", "/tmp/imagem", {}},
      {{"/ROOT=/a=b"}, "", "/a=b", {}},
      {{"install", "--install", "-", "/", "-installx", "-root=", "/tmp/x"}, "", "",
       {"install", "--install", "-", "/", "-installx", "-root=", "/tmp/x"}},
  };
  for (const Caso& c : casos) {
    const TServiceSwitches s = ParseServiceSwitches(c.Args);
    const std::string args = ::testing::PrintToString(c.Args);
    EXPECT_EQ(Flags(s), c.Flags) << args;
    EXPECT_EQ(s.Root, c.Root) << args;
    EXPECT_EQ(s.Unknown, c.Unknown) << args;
  }
}

TEST(ServiceSwitches, TheProgramNameIsNoArgument) {
  const char* argv[] = {"/opt/INSTALL", "-once"};
  const TServiceSwitches s = ParseServiceSwitches(2, argv);
  EXPECT_EQ(Flags(s), "ONCE");
  EXPECT_TRUE(s.Unknown.empty());
}

class ServiceSwitchesCommand : public ::testing::Test {
 protected:
  std::optional<int> Run(const std::vector<std::string>& args) {
    Out.str("");
    Err.str("");
    return RunCommandSwitches(ParseServiceSwitches(args), Executable, InstanceFile, Out, Err);
  }

  TempFolder Folder;
  std::string Root = Folder.Path() + "root";
  std::string Executable = "/opt/Tirsel/Mercatil/Servico/TirselSvcBackup";
  std::string InstanceFile = Folder.Path() + "TirselSvcBackup.pid";
  TSystemdUnit Unit{Root};
  std::ostringstream Out, Err;
};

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
  EXPECT_EQ(Run({"-UNINSTALL", "-INSTALL", "-SILENT", "-ROOT=" + Root}), 0);
  EXPECT_TRUE(fs::exists(Unit.UnitPath()));
}

TEST_F(ServiceSwitchesCommand, PauseAndContinueReachTheRunningInstance) {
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
  EXPECT_EQ(Run({"-pause"}), 1);
  EXPECT_EQ(Err.str().rfind("Falha ao pedir a pausa: Nenhuma instância em execução", 0), 0u) << Err.str();
}

TEST_F(ServiceSwitchesCommand, TheOtherSwitchesLeaveTheRunToTheCaller) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-FOREGROUND"}, {"-ONCE"}, {"-SILENT"}, {"-x"}})
    EXPECT_EQ(Run(args), std::nullopt) << ::testing::PrintToString(args);
  EXPECT_FALSE(fs::exists(Root));
}

TEST(ServiceSwitches, TheInstanceFileLiesInTheProgramFolder) {
  ProgramFolder program;
  EXPECT_EQ(ArquivoInstancia(), program.Path() + "TirselSvcBackup.pid");
}

}  // namespace
