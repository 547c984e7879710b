/*
 * Exercises the file helpers on real files inside a TempFolder. DeleteDir is run on a tree with a
 * dot file, nested and empty folders, symbolic links and a read-only file. TamanhoArquivo is
 * checked on a large sparse file. NameOnly and ExtractFileNameOnly get a table of paths,
 * FileToBase64 is compared with the system base64 program, and TArquivosAdd is checked field by
 * field.
 */
#include "common/FileHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ProcessRunner.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// SetUp fills Folder with a plain file, a dot file, a nested file and an empty subfolder, and puts
// an Outside folder beside it that DeleteDir must never reach.
class DeleteDirTest : public ::testing::Test {
 protected:
  TempFolder Temp;
  // Members are initialised in declaration order, so Temp exists before its Path is read here.
  std::string Folder = Temp.Path() + "doomed/";
  std::string Outside = Temp.Path() + "outside/";

  void SetUp() override {
    WriteFileText(Folder + "a.txt", "a");
    WriteFileText(Folder + ".hidden", "h");
    WriteFileText(Folder + "sub/deeper/b.fbk", "b");
    fs::create_directories(Folder + "sub/empty");
    WriteFileText(Outside + "keep.txt", "keep");
  }
};

TEST_F(DeleteDirTest, RemovesTheWholeTree) {
  DeleteDir(Folder);
  EXPECT_FALSE(fs::exists(Folder));
  EXPECT_TRUE(fs::exists(Outside + "keep.txt"));
  // A second call on the removed folder and a call with an empty path must return quietly; nothing
  // is asserted afterwards, so only a crash or throw would fail.
  DeleteDir(Folder);  // already gone: nothing happens
  DeleteDir("");
}

TEST_F(DeleteDirTest, RemovesLinksAsLinksAndLeavesTheirTargets) {
  fs::create_directory_symlink(Outside, Folder + "sub/to-folder");
  fs::create_symlink(Outside + "keep.txt", Folder + "to-file");
  fs::create_symlink(Temp.Path() + "missing", Folder + "dangling");
  DeleteDir(Folder);
  // symlink_status does not follow links, so this sees a leftover link even if its target is gone,
  // where exists would not.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Folder)));
  EXPECT_EQ(ReadFileText(Outside + "keep.txt"), "keep");
  // Outside must still hold exactly its one file, so DeleteDir did not descend into the folder
  // link.
  EXPECT_EQ(std::distance(fs::directory_iterator(Outside), fs::directory_iterator()), 1);

  // Given a link to a folder, only the link goes.
  fs::create_directory_symlink(Outside, Temp.Path() + "link");
  // Even with the trailing slash, which names the target folder, only the link is expected to go.
  DeleteDir(Temp.Path() + "link/");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Temp.Path() + "link")));
  EXPECT_EQ(ReadFileText(Outside + "keep.txt"), "keep");
}

TEST_F(DeleteDirTest, KeepsAReadOnlyFileAndTheFoldersLeadingToIt) {
  // The test expects DeleteDir to keep this read-only file and the folders leading to it, while
  // removing everything else.
  chmod((Folder + "sub/deeper/b.fbk").c_str(), 0444);
  DeleteDir(Folder);
  EXPECT_EQ(ReadFileText(Folder + "sub/deeper/b.fbk"), "b");
  EXPECT_FALSE(fs::exists(Folder + "a.txt"));
  EXPECT_FALSE(fs::exists(Folder + ".hidden"));
  EXPECT_FALSE(fs::exists(Folder + "sub/empty"));
  // Three entries remain: sub, sub/deeper and b.fbk; Folder itself is the iterator's root and is
  // not counted.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Folder), fs::recursive_directory_iterator()), 3);
}

TEST(TamanhoArquivoTest, GivesSixtyFourBitSizesAndMinusOneForMissingFiles) {
  TempFolder temp;
  const std::string big = temp.Path() + "big.fbk";
  // Sparse: the size is set, no block is written.
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 5368709120 bytes is 5 GiB, beyond what a 32-bit size can hold.
  ASSERT_EQ(ftruncate(fd, 5368709120LL), 0);
  close(fd);
  WriteFileText(temp.Path() + "three", "abc");
  WriteFileText(temp.Path() + "empty", "");

  EXPECT_EQ(TamanhoArquivo(big), 5368709120LL);
  EXPECT_EQ(TamanhoArquivo(temp.Path() + "three"), 3);
  EXPECT_EQ(TamanhoArquivo(temp.Path() + "empty"), 0);
  // A missing file and an empty path both give -1, distinct from the 0 of an existing empty file.
  EXPECT_EQ(TamanhoArquivo(temp.Path() + "missing"), -1);
  EXPECT_EQ(TamanhoArquivo(""), -1);
}

TEST(FileNameTest, DropsTheExtension) {
  // NameOnly removes only the last extension of the final component and leaves dots in folder
  // names alone; a trailing dot is dropped, and a name whose only dot leads becomes empty.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // path, NameOnly, ExtractFileNameOnly
      {"/x/DADOS.FBK", "/x/DADOS", "DADOS"},
      {"/x/y.z/backup.tar.gz", "/x/y.z/backup.tar", "backup.tar"},
      {"/x/a.txt.b.txt", "/x/a.txt.b", "a.b.txt"},
      {"/x.d/README", "/x.d/README", "README"},
      {"name.", "name", "name"},
      {".profile", "", ""},
      {"", "", ""},
  };
  for (const auto& [path, nameOnly, fileNameOnly] : cases) {
    EXPECT_EQ(NameOnly(path), nameOnly) << path;
    EXPECT_EQ(ExtractFileNameOnly(path), fileNameOnly) << path;
  }
}

TEST(FileToBase64Test, MatchesTheBase64Program) {
  TempFolder temp;
  const std::string file = temp.Path() + "data.bin";
  // Longer than one read and not a multiple of three.
  std::string data;
  for (int i = 0; i < 200001; ++i) data += static_cast<char>((i * 131) ^ (i >> 8));
  WriteFileText(file, data);

  // -w0 turns off line wrapping, so the encoding is one unbroken run, as FileToBase64 is expected
  // to return it.
  const ProcessResult base64 = RunProcess({"base64", {"-w0", file}, {}, true});
  ASSERT_TRUE(base64.Succeeded());
  EXPECT_EQ(FileToBase64(file), base64.StdOut);
  EXPECT_EQ(FileToBase64(temp.Path() + "missing"), "");
  // Both a missing path and a folder give an empty string rather than an error.
  EXPECT_EQ(FileToBase64(temp.Path()), "");
}

TEST(TArquivosAddTest, PutsEachArgumentInItsField) {
  TArquivos arquivos;
  // The five values land in Nome, Caminho, DataHora, Versao and File64 in that order; each call
  // appends one entry.
  TArquivosAdd(arquivos, "a.exe", "/x/", 45000.5, "1.0.0.1", "QQ==");
  TArquivosAdd(arquivos, "b.dll", "/y/", 0, "", "");
  ASSERT_EQ(arquivos.size(), 2u);
  EXPECT_EQ(arquivos[0].Nome, "a.exe");
  EXPECT_EQ(arquivos[0].Caminho, "/x/");
  EXPECT_EQ(arquivos[0].DataHora, 45000.5);
  EXPECT_EQ(arquivos[0].Versao, "1.0.0.1");
  EXPECT_EQ(arquivos[0].File64, "QQ==");
  EXPECT_EQ(arquivos[1].Nome, "b.dll");
}

}  // namespace
