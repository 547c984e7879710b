#include <gtest/gtest.h>

#include <filesystem>

#include "archive/RarCommand.h"
#include "archive/ZipArchiveWriter.h"
#include "archive/ZipComment.h"
#include "support/LocalTools.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The archives the backup stamps: the built-in writer's, classic and ZIP64, and the last
// volume of the archiver's split set. Their comment is set, replaced and read back, and
// the standard tools still read every entry.
TEST(ZipCommentTest, IsWrittenInPlaceIntoEveryKindOfArchiveTheBackupMakes) {
  TempFolder temp;
  const std::string dump = temp.Path() + "DADOS.FBK";
  std::string random;
  // Bytes that do not compress, so that the split set has several volumes.
  unsigned long long x = 12345;
  for (int i = 0; i < 300000; ++i) random += static_cast<char>((x = x * 6364136223846793005ULL + 1442695040888963407ULL) >> 56);
  WriteFileText(dump, random);

  struct Case {
    const char* name;
    std::string archive;
  };
  std::string erro;
  ZipOptions zip64;
  zip64.ForceZip64 = true;
  ASSERT_TRUE(WriteZipArchive(temp.Path() + "classico.zip", {dump}, erro)) << erro;
  ASSERT_TRUE(WriteZipArchive(temp.Path() + "zip64.zip", {dump}, erro, zip64)) << erro;
  RarCommand rar;
  rar.BareNames = true;
  rar.VolumeKiB = 64;
  rar.Archive = temp.Path() + "volumes/Quarta";
  rar.Sources = {dump};
  fs::create_directories(temp.Path() + "volumes");
  ASSERT_GT(rar.Run().size(), 2u);
  const Case cases[] = {{"built-in writer", temp.Path() + "classico.zip"},
                        {"built-in writer, ZIP64", temp.Path() + "zip64.zip"},
                        {"last volume of a split set", temp.Path() + "volumes/Quarta.zip"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string comment = "x";
    ASSERT_TRUE(ReadZipComment(c.archive, comment));
    EXPECT_EQ(comment, "");
    const auto size = fs::file_size(c.archive);
    for (const std::string& text : {std::string("TirselSvcBackup ID_AGENDAMENTO=42 DADOS=/srv/Base/DADOS.FDB"),
                                    std::string("curto")}) {
      ASSERT_TRUE(SetZipComment(c.archive, text, erro)) << erro;
      ASSERT_TRUE(ReadZipComment(c.archive, comment));
      EXPECT_EQ(comment, text);
      EXPECT_EQ(fs::file_size(c.archive), size + text.size());
      EXPECT_NE(RunTool("unzip", {"-z", c.archive}).StdOut.find(text), std::string::npos);
      EXPECT_TRUE(RunTool("7z", {"t", c.archive}).Succeeded());
      const std::string extraido = temp.Path() + "extraido/";
      fs::remove_all(extraido);
      ASSERT_TRUE(RunTool("7z", {"x", "-y", "-o" + extraido, c.archive}).Succeeded());
      EXPECT_TRUE(ReadFileText(extraido + "DADOS.FBK") == random);
    }
  }

  // A file that does not end with an end record is left as it was.
  const std::string texto = temp.Path() + "texto.zip";
  WriteFileText(texto, "não é um arquivo ZIP, nem termina como um");
  std::string comment;
  EXPECT_FALSE(ReadZipComment(texto, comment));
  EXPECT_FALSE(SetZipComment(texto, "x", erro));
  EXPECT_NE(erro.find(texto), std::string::npos);
  EXPECT_EQ(ReadFileText(texto), "não é um arquivo ZIP, nem termina como um");
}

}  // namespace
