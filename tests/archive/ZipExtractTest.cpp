#include "archive/ZipExtract.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct ZipEntry {
  std::string Name;
  std::string Content;
  mode_t UnixMode = 0;  // 0: as libzip writes it
};

// Writes the entries as they stand: libzip stores any name it is given, which is how a
// hostile archive is made.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const ZipEntry& entry : entries) {
    zip_int64_t index;
    if (!entry.Name.empty() && entry.Name.back() == '/') {
      index = zip_dir_add(archive, entry.Name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(archive, entry.Content.data(), entry.Content.size(), 0);
      index = zip_file_add(archive, entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    ASSERT_GE(index, 0) << entry.Name << ": " << zip_strerror(archive);
    if (entry.UnixMode != 0)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(entry.UnixMode) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    files.push_back(fs::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

class ZipExtractTest : public ::testing::Test {
 protected:
  TempFolder Temp;
  std::string Archive = Temp.Path() + "backup.zip";
  std::string Destination = Temp.Path() + "dest/";
};

TEST_F(ZipExtractTest, ExtractsEveryEntryAndListsThemInArchiveOrder) {
  // Larger than one read, so the entry is streamed in pieces.
  std::string dump(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>(i % 251);
  MakeZip(Archive, {{"DADOS.FBK", dump},
                    {"empty/", ""},
                    {"sub/./deep/XML.FBK", "xml"},
                    {"tool", "#!/bin/sh\n", S_IFREG | 0755}});
  WriteFileText(Destination + "DADOS.FBK", "an older dump, to be replaced");

  std::vector<std::string> lista{"left over"};
  EXPECT_TRUE(ExtraiZip(Archive, Destination, false, lista));
  EXPECT_EQ(lista, (std::vector<std::string>{"DADOS.FBK", "empty/", "sub/./deep/XML.FBK", "tool"}));
  EXPECT_EQ(ReadFileText(Destination + "DADOS.FBK"), dump);
  EXPECT_EQ(ReadFileText(Destination + "sub/deep/XML.FBK"), "xml");
  EXPECT_TRUE(fs::is_directory(Destination + "empty"));
  EXPECT_NE(fs::status(Destination + "tool").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(FilesBelow(Destination),
            (std::vector<std::string>{"DADOS.FBK", "empty", "sub", "sub/deep", "sub/deep/XML.FBK", "tool"}))
      << "no temporary file is left behind";
  EXPECT_TRUE(fs::exists(Archive));

  EXPECT_TRUE(ExtraiZip(Archive, Destination, true, lista));
  EXPECT_FALSE(fs::exists(Archive)) << "auto-delete once the first entry is in place";
}

TEST_F(ZipExtractTest, EmptyDestinationMeansTheArchivesFolder) {
  MakeZip(Archive, {{"DADOS.FBK", "dump"}});
  EXPECT_TRUE(ExtraiZip(Archive, "", true));
  EXPECT_EQ(ReadFileText(Temp.Path() + "DADOS.FBK"), "dump");
  EXPECT_TRUE(fs::exists(Archive)) << "the first form never deletes";
}

TEST_F(ZipExtractTest, RefusesArchivesThatWouldWriteOutsideTheDestination) {
  const std::vector<std::vector<ZipEntry>> hostile = {
      {{"../evil.txt", "x"}},
      {{"good.txt", "fine"}, {"sub/../../evil.txt", "x"}},
      {{"/tmp/tirsel-evil.txt", "x"}},
      {{"C:/evil.txt", "x"}},
      {{"c:evil.txt", "x"}},
      {{"..\\evil.txt", "x"}},
      {{"sub\\..\\..\\evil.txt", "x"}},
      {{"link", "..", S_IFLNK | 0777}, {"link/evil.txt", "x"}},
  };
  for (const auto& entries : hostile) {
    const std::string name = entries.back().Name;
    fs::remove_all(Destination);
    MakeZip(Archive, entries);

    EXPECT_FALSE(ExtraiZip(Archive, Destination, false)) << name;
    std::vector<std::string> lista;
    EXPECT_THROW(ExtraiZip(Archive, Destination, true, lista), std::runtime_error) << name;

    EXPECT_TRUE(FilesBelow(Destination).empty()) << name << ": refused before anything is written";
    EXPECT_FALSE(fs::exists(Temp.Path() + "evil.txt")) << name;
    EXPECT_FALSE(fs::exists("/tmp/tirsel-evil.txt")) << name;
    EXPECT_TRUE(fs::exists(Archive)) << name;
  }
}

TEST_F(ZipExtractTest, NeverWritesThroughALinkAlreadyInTheDestination) {
  const std::string outside = Temp.Path() + "outside/";
  fs::create_directories(outside);
  fs::create_directories(Destination);
  fs::create_directory_symlink(outside, Destination + "sub");
  MakeZip(Archive, {{"sub/evil.txt", "x"}});

  EXPECT_FALSE(ExtraiZip(Archive, Destination, false));
  EXPECT_TRUE(FilesBelow(outside).empty());

  // A link in place of a file is replaced, not written through.
  fs::create_symlink(outside + "target.txt", Destination + "file.txt");
  MakeZip(Archive, {{"file.txt", "new"}});
  EXPECT_TRUE(ExtraiZip(Archive, Destination, false));
  EXPECT_FALSE(fs::is_symlink(Destination + "file.txt"));
  EXPECT_EQ(ReadFileText(Destination + "file.txt"), "new");
  EXPECT_TRUE(FilesBelow(outside).empty());
}

TEST_F(ZipExtractTest, ReportsBadArchivesByResultOrByError) {
  // libzip writes no archive without entries: the end record alone is one.
  WriteFileText(Archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  std::vector<std::string> lista{"left over"};
  EXPECT_FALSE(ExtraiZip(Archive, Destination, true, lista)) << "no entries";
  EXPECT_TRUE(lista.empty());
  EXPECT_TRUE(fs::exists(Archive));

  WriteFileText(Archive, "not a zip archive at all");
  EXPECT_FALSE(ExtraiZip(Archive, Destination, false));
  EXPECT_THROW(ExtraiZip(Archive, Destination, false, lista), std::runtime_error);
  EXPECT_FALSE(ExtraiZip(Temp.Path() + "missing.zip", Destination, false));
  EXPECT_THROW(ExtraiZip(Temp.Path() + "missing.zip", Destination, false, lista), std::runtime_error);
}

}  // namespace
