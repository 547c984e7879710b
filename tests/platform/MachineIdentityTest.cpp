#include "platform/MachineIdentity.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/ProcessRunner.h"

namespace {

// Started again as its own second process by the serial test, this program prints the
// serial and leaves before any test runs.
const bool SerialChild = [] {
  if (!std::getenv("TIRSEL_SERIAL_VOLUME_CHILD")) return false;
  const std::string serial = SerialVolume();
  std::fwrite(serial.data(), 1, serial.size(), stdout);
  std::fflush(stdout);
  std::_Exit(0);
}();

bool IsSerial(const std::string& text) { return std::regex_match(text, std::regex("[0-9A-F]{8}")); }

TEST(SerialVolumeTest, IsEightUpperHexDigitsAndTheSameInAnotherProcess) {
  const std::string serial = SerialVolume();
  EXPECT_TRUE(IsSerial(serial)) << serial;
  EXPECT_EQ(SerialVolume(), serial);
  EXPECT_EQ(SerialVolume(std::filesystem::read_symlink("/proc/self/exe").string()), serial);

  const ProcessResult child = RunProcess({std::filesystem::read_symlink("/proc/self/exe").string(),
                                          {},
                                          {{"TIRSEL_SERIAL_VOLUME_CHILD", "1"}},
                                          true});
  ASSERT_TRUE(child.Succeeded()) << child.Error << child.StdErrTail;
  EXPECT_EQ(child.StdOut, serial);
}

TEST(SerialVolumeTest, VolumesWithoutUuidStillGetAStableSerial) {
  // A memory file system has no UUID and a new kernel identifier on every mount.
  for (const std::string path : {"/dev/shm", "/proc", "/nonexistent/tirsel/below/root"}) {
    const std::string serial = SerialVolume(path);
    EXPECT_TRUE(IsSerial(serial)) << path << ": " << serial;
    EXPECT_EQ(SerialVolume(path), serial) << path;
  }
  EXPECT_EQ(SerialVolume("/nonexistent/tirsel/below/root"), SerialVolume("/"));
}

TEST(SerialVolumeTest, TakesTheSerialOutOfTheUuidText) {
  const std::pair<const char*, const char*> cases[] = {
      {"1b4e28ba-2fa1-11d2-883f-0016d3cca427", "1B4E28BA"},  // ext4, xfs, btrfs
      {"0a1b2c3d", "0A1B2C3D"},
      {"ABCD-12ef", "ABCD12EF"},                             // FAT, exFAT
      {"7EB2CE1CB2CDD6C3", "B2CDD6C3"},                      // NTFS: its low half
      {"", ""},
      {"ABCD-12", ""},
      {"1b4e28ba-2fa1-11d2-883f-0016d3cca42g", ""},
  };
  for (const auto& [uuid, serial] : cases) EXPECT_EQ(SerialDoUuid(uuid), serial) << uuid;
}

TEST(MachineIdentityTest, NameMatchesTheSystemsAndTheAddressIsIPv4) {
  const ProcessResult uname = RunProcess({"uname", {"-n"}, {}, true});
  ASSERT_TRUE(uname.Succeeded());
  EXPECT_EQ(NomeMaquina() + "\n", uname.StdOut);

  const std::string address = IPv4Maquina();
  in_addr parsed{};
  if (!address.empty()) {
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
  }
  // hostname -I lists the addresses of the interfaces that are up, loopback left out.
  const ProcessResult addresses = RunProcess({"hostname", {"-I"}, {}, true});
  if (addresses.Succeeded() && addresses.StdOut.find('.') != std::string::npos) {
    EXPECT_NE((" " + addresses.StdOut).find(" " + address + " "), std::string::npos) << address;
  }
}

}  // namespace
