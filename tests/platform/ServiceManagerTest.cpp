/*
 * Tests two pieces of the service setup. SystemdUnitText writes the systemd unit for the backup
 * service from the executable's path. TSystemdUnit installs that unit and its
 * multi-user.target.wants link under a root folder, and removes them again. The fixture puts a
 * fake systemctl first in PATH that records any call, and TearDown fails the test if it was
 * called. UnitKeys flattens a unit into Section/Key pairs for comparison, and PlaceExecutable puts
 * a real program where systemd-analyze will look.
 */
#include "platform/ServiceManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ProcessRunner.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The unit's keys by section, as "Section/Key" -> value; comments and blanks skipped.
std::map<std::string, std::string> UnitKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::string section;
  std::size_t start = 0;
  // Only lines ending in a newline are read; a last line without one is dropped.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Strips the first and last character, so "[Service]" gives "Service".
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const std::size_t equals = line.find('=');
    // A key seen twice keeps its last value. A line without '=' has equals at npos, so the whole
    // line becomes the key and, since npos + 1 wraps to 0, also the value.
    keys[section + "/" + line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// A copy of a real program at the path, so systemd finds an executable there.
void PlaceExecutable(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  // Overwriting lets the same path be placed again.
  fs::copy_file("/bin/true", path, fs::copy_options::overwrite_existing);
}

class ServiceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Root is made for every test, because TSystemdUnit refuses a root that does not exist.
    fs::create_directory(Root);
    // A systemctl first in PATH that leaves a mark: no installation under a root may
    // ever reach the running system's service manager.
    fs::create_directories(Folder.Path() + "bin");
    // The fake appends its arguments to systemctl-called, so that file exists only if something
    // ran it.
    WriteFileText(Folder.Path() + "bin/systemctl", "#!/bin/sh\necho \"$@\" >> '" + Folder.Path() + "systemctl-called'\n");
    fs::permissions(Folder.Path() + "bin/systemctl", fs::perms::owner_all);
    // The PATH found here is put back in TearDown; an unset PATH comes back as empty.
    FPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (Folder.Path() + "bin:" + FPath).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", FPath.c_str(), 1);
    // Any arguments systemctl received are printed when the check fails.
    EXPECT_FALSE(fs::exists(Folder.Path() + "systemctl-called")) << ReadFileText(Folder.Path() + "systemctl-called");
  }

  TempFolder Folder;
  // Members are built in declaration order, so Root is formed from Folder's path before Unit is
  // given it.
  std::string Root = Folder.Path() + "root";
  TSystemdUnit Unit{Root};

 private:
  std::string FPath;
};

TEST_F(ServiceManagerTest, TheUnitRunsTheServiceAsItsUserInAReadOnlySystem) {
  const auto keys = UnitKeys(SystemdUnitText("/opt/tirsel/Servico/TirselSvcBackup"));
  // ExecStart and the program's own folders are quoted. The folders are the executable's folder
  // and its sibling Base, so /opt/tirsel/Servico/TirselSvcBackup gives /opt/tirsel/Servico and
  // /opt/tirsel/Base. The leading '-' on the last path lets systemd start the unit when that
  // folder is absent.
  const std::map<std::string, std::string> expected = {
      {"Unit/Description", "Tirsel - Serviço de backup"},
      {"Unit/Documentation", "file:///usr/share/doc/tirsel-backup/README.operador.md"},
      {"Unit/After", "network-online.target firebird3.0.service"},
      {"Unit/Wants", "network-online.target firebird3.0.service"},
      {"Service/Type", "notify"},
      {"Service/ExecStart", "\"/opt/tirsel/Servico/TirselSvcBackup\""},
      {"Service/Restart", "on-failure"},
      {"Service/KillMode", "mixed"},
      {"Service/TimeoutStopSec", "2h"},
      {"Service/User", "tirsel"},
      {"Service/Group", "tirsel"},
      {"Service/SupplementaryGroups", "firebird"},
      {"Service/Environment", "XDG_DOCUMENTS_DIR=/var/lib/tirsel/Documentos"},
      {"Service/StateDirectory", "tirsel tirsel/Documentos"},
      {"Service/StateDirectoryMode", "0750"},
      {"Service/RuntimeDirectory", "TirselBackup"},
      {"Service/UMask", "0077"},
      {"Service/LimitCORE", "0"},
      {"Service/NoNewPrivileges", "yes"},
      {"Service/PrivateTmp", "yes"},
      {"Service/ProtectSystem", "strict"},
      {"Service/ProtectHome", "yes"},
      {"Service/ReadWritePaths",
       "\"/opt/tirsel/Servico\" \"/opt/tirsel/Base\" /var/lib/tirsel -/var/lib/firebird/3.0/data"},
      {"Install/WantedBy", "multi-user.target"},
  };
  // Comparing whole maps also fails on any key that is missing or extra.
  EXPECT_EQ(keys, expected);
}

// A tree unpacked in a home folder stays reachable: ProtectHome=yes would hide it.
TEST_F(ServiceManagerTest, AProgramInAHomeFolderGetsTheHomesReadOnly) {
  // A path under /home/ or /root/ turns ProtectHome to read-only. /homes/ does not, so the prefix
  // is matched with its slash.
  const struct {
    std::string Executable, ProtectHome, ReadWrite;
  } cases[] = {
      {"/home/loja/Tirsel/Servico/TirselSvcBackup", "read-only", "\"/home/loja/Tirsel/Servico\" \"/home/loja/Tirsel/Base\""},
      {"/root/Servico/TirselSvcBackup", "read-only", "\"/root/Servico\" \"/root/Base\""},
      {"/homes/Servico/TirselSvcBackup", "yes", "\"/homes/Servico\" \"/homes/Base\""},
  };
  for (const auto& c : cases) {
    const auto keys = UnitKeys(SystemdUnitText(c.Executable));
    EXPECT_EQ(keys.at("Service/ProtectHome"), c.ProtectHome) << c.Executable;
    // Only the start of ReadWritePaths is compared: the program's folder and Base, then a blank
    // before the fixed paths.
    EXPECT_EQ(keys.at("Service/ReadWritePaths").rfind(c.ReadWrite + " ", 0), 0u) << keys.at("Service/ReadWritePaths");
  }
}

TEST_F(ServiceManagerTest, InstallsAnEnabledUnitAndUninstallsIt) {
  const std::string executable = Folder.Path() + "Tirsel/Mercatil/Servico/TirselSvcBackup";
  std::string error;
  // Install does not need the executable to exist: nothing is placed at this path.
  ASSERT_TRUE(Unit.Install(executable, error)) << error;

  EXPECT_EQ(Unit.UnitPath(), Root + "/etc/systemd/system/TirselBackup.service");
  EXPECT_EQ(ReadFileText(Unit.UnitPath()), SystemdUnitText(executable));
  // The unit is written with mode 0644.
  EXPECT_EQ(fs::status(Unit.UnitPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Unit.WantsPath(), Root + "/etc/systemd/system/multi-user.target.wants/TirselBackup.service");
  // The link points at the path the installed system will see, without the root prefix.
  EXPECT_EQ(fs::read_symlink(Unit.WantsPath()), "/etc/systemd/system/TirselBackup.service");

  // Installing again replaces the unit whole, e.g. after the program moved.
  ASSERT_TRUE(Unit.Install("/outro/TirselSvcBackup", error)) << error;
  EXPECT_EQ(ReadFileText(Unit.UnitPath()), SystemdUnitText("/outro/TirselSvcBackup"));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(Root + "/etc/systemd/system")) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  // Only the unit and the wants folder remain, so the second Install left no other file beside
  // them.
  EXPECT_EQ(files, (std::vector<std::string>{"TirselBackup.service", "multi-user.target.wants"}));

  ASSERT_TRUE(Unit.Uninstall(error)) << error;
  // symlink_status is used because a link whose target is already gone would not show through
  // status.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Unit.WantsPath())));
  EXPECT_FALSE(fs::exists(Unit.UnitPath()));

  // Uninstalling when nothing is installed is a failure, not a quiet success.
  EXPECT_FALSE(Unit.Uninstall(error));
  EXPECT_NE(error.find("não está instalado"), std::string::npos) << error;
}

// systemd's own parser reads the unit: the quoting keeps a path with blanks one word and
// the escaping keeps "%h" from being read as the home folder, or it would not find the program.
TEST_F(ServiceManagerTest, SystemdAcceptsTheUnitAndFindsTheProgramAtAnAwkwardPath) {
  if (!RunProcess({"systemd-analyze", {"--version"}, {}, false}).Succeeded()) GTEST_SKIP() << "no systemd-analyze";
  // Each pass installs over the last one, so verify always reads the unit just written.
  for (const std::string folder : {"Servico", "Meus Programas/100%h Tirsel/$HOME"}) {
    const std::string executable = Folder.Path() + folder + "/TirselSvcBackup";
    PlaceExecutable(executable);
    std::string error;
    ASSERT_TRUE(Unit.Install(executable, error)) << error;
    const ProcessResult verify = RunProcess({"systemd-analyze", {"verify", Unit.UnitPath()}, {}, false});
    EXPECT_TRUE(verify.Succeeded()) << folder << ": " << verify.StdErrTail;
    // A unit systemd only warns about can still verify with success, so stderr must also be empty.
    EXPECT_EQ(verify.StdErrTail, "") << folder;
  }
}

TEST_F(ServiceManagerTest, RefusesPathsThatCannotStandInAUnitAndRootsThatCannotBeWritten) {
  std::string error;
  // Empty, relative and multi-line paths are refused; the last would add a directive line of its
  // own to the unit.
  for (const std::string executable : {"", "TirselSvcBackup", "/opt/a\nExecStartPre=/bin/sh"}) {
    EXPECT_FALSE(Unit.Install(executable, error)) << executable;
    // A refused Install writes no unit.
    EXPECT_FALSE(fs::exists(Unit.UnitPath()));
  }
  WriteFileText(Folder.Path() + "arquivo", "not a folder");
  // A root that is a plain file cannot hold the unit's folders, so Install fails with an error
  // text.
  TSystemdUnit blocked(Folder.Path() + "arquivo");
  error.clear();
  EXPECT_FALSE(blocked.Install("/opt/TirselSvcBackup", error));
  EXPECT_NE(error, "");
}

// A mistyped root is refused, not made: the unit would lie where no system looks.
TEST_F(ServiceManagerTest, ARootThatDoesNotExistIsRefusedAndNothingIsMade) {
  const std::string missing = Folder.Path() + "imagem";
  const TSystemdUnit unit(missing);
  std::string error;
  EXPECT_FALSE(unit.Install("/opt/tirsel/Servico/TirselSvcBackup", error));
  // The message names the missing root, and Uninstall gives the same one.
  EXPECT_EQ(error, "A pasta raiz " + missing + " não existe");
  error.clear();
  EXPECT_FALSE(unit.Uninstall(error));
  EXPECT_EQ(error, "A pasta raiz " + missing + " não existe");
  // Neither call created the root.
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
