/*
 * Tests the folder functions against a ProgramFolder fixture, which places the executable under a
 * temporary root. Program folders derive from the executable's path. The user's folders come from
 * HOME, then the XDG user-dirs file, then Config.ini's EXECUCAO section, and finally folders
 * inside the program folder. DefineExecutavel overrides the executable path, and an empty name
 * returns to the real one, so tests that set it reset it.
 */
#include "runtime/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/IniFile.h"
#include "support/ProgramFolder.h"
#include "support/ScopedEnv.h"

namespace {

TEST(FoldersTest, DerivesTheFoldersFromTheExecutablesLocation) {
  ProgramFolder program;
  const std::string mercatil = program.Root() + "Tirsel/Mercatil/";
  EXPECT_EQ(PastaExec(), mercatil + "Servico/");
  EXPECT_EQ(PastaBase(), mercatil + "Base/");
  EXPECT_EQ(NomeExecutavel(), "TirselSvcBackup");
  EXPECT_EQ(DiscoRaiz(), "/");
  EXPECT_EQ(PastaExecArquivos(), mercatil + "Servico/Arquivos/");
  EXPECT_EQ(PastaExecTempDownload(), mercatil + "Servico/Temp/Download/");
  // PastaExecTempDownload only names its path, while TempDir creates the folder it returns; the
  // check in between shows the creation comes from TempDir.
  EXPECT_FALSE(std::filesystem::exists(mercatil + "Servico/Temp"));
  EXPECT_EQ(TempDir(), mercatil + "Servico/Temp/");
  EXPECT_TRUE(std::filesystem::is_directory(mercatil + "Servico/Temp"));
}

TEST(FoldersTest, BaseOfAnExecutableAtTheRootIsBesideIt) {
  // Base is normally the executable folder's sibling. At the root the parent is / itself, giving
  // /Base/.
  DefineExecutavel("/TirselSvcBackup");
  EXPECT_EQ(PastaExec(), "/");
  EXPECT_EQ(PastaBase(), "/Base/");
  EXPECT_EQ(DiscoRaiz(), "/");
  // Restores the real executable so later tests see it.
  DefineExecutavel("");
}

TEST(FoldersTest, FallsBackToTheRealExecutable) {
  DefineExecutavel("");
  EXPECT_EQ(ExecutavelPath(), std::filesystem::read_symlink("/proc/self/exe").string());
}

class UserFoldersTest : public ::testing::Test {
 protected:
  ProgramFolder Program;
  std::string Home = Program.Root() + "home/";
  // HOME is given without its trailing slash, so PastaUsuario must add one. XDG_DOCUMENTS_DIR is
  // unset, so only the user-dirs file or Config.ini can supply Documents.
  ScopedEnv HomeEnv{"HOME", Home.substr(0, Home.size() - 1)};
  ScopedEnv DocumentsEnv{"XDG_DOCUMENTS_DIR", std::nullopt};

  void SetUp() override { std::filesystem::create_directories(Home); }
  void WriteConfig(const std::string& text) { WriteFileText(Program.Path() + "Config.ini", text); }
};

TEST_F(UserFoldersTest, UserFolderIsTheHomeFolder) { EXPECT_EQ(PastaUsuario(), Home); }

TEST_F(UserFoldersTest, DocumentsComeFromTheUserDirsFileWhenTheFolderExists) {
  // The $HOME in the file must expand to the fixture's home.
  WriteFileText(Home + ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
  EXPECT_EQ(PastaUsuarioDocumentos(), Program.Path() + "Arquivos/") << "the folder does not exist yet";
  std::filesystem::create_directories(Home + "Documentos");
  EXPECT_EQ(PastaUsuarioDocumentos(), Home + "Documentos/");
}

TEST_F(UserFoldersTest, DocumentsFallBackToConfigIniAndThenToTheFilesFolder) {
  WriteConfig("[EXECUCAO]\nPastaUsuarioDocumentos=/srv/backups\n");
  EXPECT_EQ(PastaUsuarioDocumentos(), "/srv/backups/");
  WriteConfig("[LOG]\nLogAtivo=1\n");
  EXPECT_EQ(PastaUsuarioDocumentos(), Program.Path() + "Arquivos/");
  EXPECT_TRUE(IniFile(Program.Path() + "Config.ini").ValueExists("EXECUCAO", "PastaUsuarioDocumentos"))
      << "the missing key is created for the operator";
}

TEST_F(UserFoldersTest, ServiceDownloadsComeFromConfigIniOrTheProgramsTempFolder) {
  WriteConfig("[EXECUCAO]\nPastaUsuarioDownloads=/srv/downloads\n");
  EXPECT_EQ(PastaUsuarioDownloads(), "/srv/downloads/");
  WriteConfig("");
  EXPECT_EQ(PastaUsuarioDownloads(), Program.Path() + "Temp/Download/");
}

TEST(FoldersDownloadsTest, OtherProgramsUseTheHomeDownloadsFolder) {
  // Under another program name, Downloads comes from HOME rather than from Config.ini or the
  // program's Temp folder.
  ProgramFolder program("TirselMercatil");
  ScopedEnv home("HOME", "/home/loja");
  EXPECT_EQ(PastaUsuarioDownloads(), "/home/loja/Downloads/");
}

}  // namespace
