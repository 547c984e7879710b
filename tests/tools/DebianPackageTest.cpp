#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ProcessRunner.h"
#include "platform/ServiceManager.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Output(const std::string& program, const std::vector<std::string>& arguments) {
  const ProcessResult result = RunProcess({program, arguments, {}, true});
  EXPECT_TRUE(result.Succeeded()) << program << ": " << result.Error << result.StdErrTail << result.StdOutTail;
  return result.StdOut;
}

// "mode owner/group size date time ./path" lines of dpkg-deb -c, as path -> "mode owner".
std::map<std::string, std::string> Contents(const std::string& deb) {
  std::map<std::string, std::string> files;
  std::istringstream lines(Output("dpkg-deb", {"-c", deb}));
  for (std::string mode, owner, size, date, time, path; lines >> mode >> owner >> size >> date >> time >> path;)
    files[path] = mode + " " + owner;
  return files;
}

// The operator's package as scripts/package makes it, packed by cpack from this build tree:
// the service and its archiver in the program folder beside an empty Base, the schema, the
// operator's README and the very unit -INSTALL writes for that program path.
TEST(DebianPackage, HoldsTheProductLayoutItsRuntimeDependenciesAndTheInstallUnit) {
  TempFolder folder;
  // zstd instead of the package's gzip: the same contents, compressed in a quarter of the
  // time from the large sanitized programs of this tree, and read back by dpkg-deb alike.
  const ProcessResult packed =
      RunProcess({"cpack",
                  {"-G", "DEB", "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=zstd", "--config",
                   std::string(TIRSEL_BUILD_DIR) + "/CPackConfig.cmake", "-B", folder.Path()},
                  {},
                  true});
  ASSERT_TRUE(packed.Succeeded()) << packed.Error << packed.StdOutTail << packed.StdErrTail;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_NE(deb, "") << packed.StdOut;

  EXPECT_EQ(Output("dpkg-deb", {"-f", deb, "Package"}), "tirsel-backup\n");
  const std::string depends = Output("dpkg-deb", {"-f", deb, "Depends"});
  // Named by hand (the engine, gbak, adduser) and found by dpkg-shlibdeps (the libraries).
  for (const char* package : {"libfbclient2", "firebird3.0-server-core", "firebird3.0-utils", "adduser", "libzip4",
                              "libcurl4", "zlib1g", "libdeflate0", "libc6", "libstdc++6"})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " not in " << depends;
  EXPECT_EQ(Output("dpkg-deb", {"-f", deb, "Recommends"}), "p7zip-full\n");

  const std::map<std::string, std::string> expected = {
      {"./opt/tirsel/Servico/TirselSvcBackup", "-rwxr-xr-x root/root"},
      {"./opt/tirsel/Servico/TirselRar", "-rwxr-xr-x root/root"},
      {"./opt/tirsel/Servico/TirselTarefa", "-rwxr-xr-x root/root"},
      {"./opt/tirsel/Base/", "drwxr-xr-x root/root"},
      {"./usr/share/tirsel-backup/schema/DADOS.sql", "-rw-r--r-- root/root"},
      {"./usr/share/tirsel-backup/schema/XML.sql", "-rw-r--r-- root/root"},
      {"./usr/share/tirsel-backup/schema/ONE.sql", "-rw-r--r-- root/root"},
      {"./usr/share/doc/tirsel-backup/README.operador.md", "-rw-r--r-- root/root"},
      {"./lib/systemd/system/TirselBackup.service", "-rw-r--r-- root/root"},
  };
  const auto files = Contents(deb);
  for (const auto& [path, mode] : expected) {
    ASSERT_TRUE(files.count(path)) << path << " missing from the package";
    EXPECT_EQ(files.at(path), mode) << path;
  }
  // Nothing of a plain install (bin/, share/ under a prefix) comes along.
  for (const auto& [path, mode] : files) {
    if (mode[0] != 'd') {
      EXPECT_TRUE(expected.count(path)) << "unexpected " << path;
    }
  }

  const std::string unpacked = folder.Path() + "raiz";
  Output("dpkg-deb", {"-x", deb, unpacked});
  EXPECT_EQ(ReadFileText(unpacked + "/lib/systemd/system/TirselBackup.service"),
            SystemdUnitText("/opt/tirsel/Servico/TirselSvcBackup"));

  const std::string control = folder.Path() + "control";
  Output("dpkg-deb", {"-e", deb, control});
  for (const char* script : {"postinst", "prerm", "postrm"}) {
    const std::string path = control + "/" + script;
    ASSERT_TRUE(fs::exists(path)) << script;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << script;
    Output("sh", {"-n", path});
  }
}

}  // namespace
