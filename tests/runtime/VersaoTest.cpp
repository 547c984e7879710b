/*
 * Checks how a version is read from a file's bytes. The marker is a NUL, "TirselVersao=", a
 * four-part dotted version and a closing NUL. VersaoArquivo gives the dotted form of the first
 * well-formed marker, or empty when there is none. VersaoExe gives the dotted form, or with true
 * the compact one. VersaoEmExecucao reads the program named through DefineExecutavel.
 */
#include "runtime/Versao.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Version.h"
#include "runtime/Folders.h"
#include "support/TempFolder.h"

namespace {

// Built piece by piece so this program does not hold the marker text itself.
std::string Marker(const std::string& version) {
  return std::string(1, '\0') + "Tirsel" + "Versao=" + version + std::string(1, '\0');
}

TEST(VersaoTest, OurOwnExecutableCarriesTheBuiltVersion) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_STREQ(VersaoCompilada(), TIRSEL_VERSION);
  EXPECT_EQ(VersaoArquivo(self), TIRSEL_VERSION);
  EXPECT_EQ(VersaoExe(self, false), TIRSEL_VERSION);
  EXPECT_EQ(VersaoExe(self, true), "1001");
  // After an empty path is set, VersaoEmExecucao reports the compact version of this test program
  // itself.
  DefineExecutavel("");
  EXPECT_EQ(VersaoEmExecucao(), "1001");
}

TEST(VersaoTest, OtherFilesHaveNoVersion) {
  TempFolder temp;
  WriteFileText(temp.Path() + "plain.txt", "no marker here");
  for (const std::string& file : {std::string("/bin/true"), temp.Path() + "plain.txt", temp.Path() + "missing",
                                  temp.Path()}) {
    EXPECT_EQ(VersaoArquivo(file), "") << file;
    EXPECT_EQ(VersaoExe(file, true), "") << file;
  }
}

TEST(VersaoTest, FindsTheFirstWellFormedMarkerAnywhereInTheFile) {
  TempFolder temp;
  const std::string file = temp.Path() + "Other.exe";
  struct Case {
    std::string content;
    const char* version;
  };
  const std::string junk(3 * 1024 * 1024, 'x');
  const Case cases[] = {
      {"head" + Marker("2.10.0.33") + "tail", "2.10.0.33"},
      {Marker("02.010.00.033"), "2.10.0.33"},
      // Across the boundary between two reads, and far into the file.
      {std::string(1048576 - 20, 'x') + Marker("7.6.5.4"), "7.6.5.4"},
      {junk + Marker("3.0.0.9"), "3.0.0.9"},
      // Look-alikes are skipped.
      {Marker("1.2.3") + Marker("1.2.3.4.5") + Marker("1.x.3.4") + Marker("4.3.2.1"), "4.3.2.1"},
      {Marker("1234567890.1.1.1"), ""},
      {Marker("1.2.3.4").substr(0, 20), ""},
  };
  for (const Case& c : cases) {
    WriteFileText(file, c.content);
    EXPECT_EQ(VersaoArquivo(file), c.version) << c.content.substr(0, 40);
  }
  WriteFileText(file, junk + Marker("2.10.0.33"));
  EXPECT_EQ(VersaoExe(file, true), "210033");
}

}  // namespace
