/*
 * Tests ParametroIni and GravaParametroIni against a Config.ini in a ProgramFolder fixture. Reads
 * match section and key names whatever their letter case, and trim the value. A missing key is
 * added only when the read asks for it. Writes replace the line in place or append it to its
 * section, keeping every other line, comment and the file's mode.
 */
#include "runtime/ConfigIni.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/AtomicFile.h"
#include "support/ProgramFolder.h"

namespace {

class ConfigIniTest : public ::testing::Test {
 protected:
  ProgramFolder Program;
  std::string Path = Program.Path() + "Config.ini";
};

TEST_F(ConfigIniTest, WithoutTheFileReadsAreEmptyAndWritesCreateNothing) {
  EXPECT_EQ(ParametroIni("LOG", "LogAtivo", "1", true), "");
  GravaParametroIni("LOG", "LogAtivo", "0");
  EXPECT_FALSE(std::filesystem::exists(Path));
}

TEST_F(ConfigIniTest, ReadsKeysWhateverTheirLetterCase) {
  WriteFileText(Path, "[dados]\r\ndatabase = /srv/Base/DADOS.FDB \r\n[LOG]\r\nLogAtivo=0\r\n");
  EXPECT_EQ(ParametroIni("DADOS", "Database", "", false), "/srv/Base/DADOS.FDB");
  EXPECT_EQ(ParametroIni("LOG", "LogAtivo", "", false), "0");
}

TEST_F(ConfigIniTest, AMissingKeyReadsEmptyAndIsCreatedWithTheDefaultOnlyWhenAsked) {
  WriteFileText(Path, "[LOG]\nLogAtivo=1\n");
  EXPECT_EQ(ParametroIni("EXECUCAO", "PastaUsuario", "", false), "");
  EXPECT_EQ(ReadFileText(Path), "[LOG]\nLogAtivo=1\n");
  // Even when the read creates the key with the default, it still returns empty, not the default
  // it wrote.
  EXPECT_EQ(ParametroIni("EXECUCAO", "PastaUsuario", "padrao", true), "");
  EXPECT_EQ(ReadFileText(Path), "[LOG]\nLogAtivo=1\n[EXECUCAO]\nPastaUsuario=padrao\n");
}

TEST_F(ConfigIniTest, WritesIntoTheRightSectionAndKeepsEverythingElse) {
  WriteFileText(Path, "; connection settings\n[DADOS]\nDatabase=a\n\n[XML]\nDatabase=b\n");
  chmod(Path.c_str(), 0600);
  GravaParametroIni("DADOS", "Password", "segredo");
  // The key's stored spelling is replaced by the one written ("Database" becomes "database"). The
  // new DADOS key goes at the end of its section, before the blank line.
  GravaParametroIni("XML", "database", "c");
  EXPECT_EQ(ReadFileText(Path), "; connection settings\n[DADOS]\nDatabase=a\nPassword=segredo\n\n[XML]\ndatabase=c\n");
  struct stat st {};
  ASSERT_EQ(stat(Path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a rewrite keeps the file's mode";
  // No file with a temporary name, as AtomicFile's IsTemporaryName recognizes them, may remain
  // after the writes.
  for (const auto& entry : std::filesystem::directory_iterator(Program.Path()))
    EXPECT_FALSE(IsTemporaryName(entry.path().filename().string())) << "left behind: " << entry.path();
}

}  // namespace
