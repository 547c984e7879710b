/*
 * Tests CopyZipEntry, which copies one entry of a source zip into a new archive of its own. Before
 * each test the fixture writes a large, partly compressible dump and a small second file, then
 * packs both into Source with WriteZipArchive. The fixture does not create the folder of Copy, so
 * a test that expects success must create it first. The copy is checked by reading entry stats
 * back through libzip and by running unzip and 7z on it. The failure cases check that the target
 * folder is left empty.
 */
#include "archive/ZipEntryCopy.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "archive/ZipArchiveWriter.h"
#include "support/LocalTools.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Compressible but not trivially so, and larger than one read of the copy.
std::string DumpLike(std::size_t size) {
  // About 60 of every 97 bytes follow a cycle of 13 letters, and the rest come from a fixed-seed
  // generator, so each run gets the same bytes. For example, i = 100 gives 100 % 97 = 3, which is
  // below 60, so the byte is 'A' + 100 % 13 = 'J'.
  std::string data(size, '\0');
  std::mt19937 random(7);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % 97 < 60 ? 'A' + i % 13 : random() % 256);
  return data;
}

// Returns a zeroed stat, whose valid mask is 0, when the archive can't be opened or has no entry
// of that name. zip_discard closes the archive without writing anything back.
zip_stat_t StatOf(const std::string& archive, const char* name) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  zip_stat_t stat{};
  if (zip) zip_stat(zip, name, 0, &stat);
  zip_discard(zip);
  return stat;
}

class ZipEntryCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(Temp.Path() + "DADOS.FBK", Dump);
    WriteFileText(Temp.Path() + "XML.FBK", "xml dump");
    std::string error;
    ASSERT_TRUE(WriteZipArchive(Source, {Temp.Path() + "DADOS.FBK", Temp.Path() + "XML.FBK"}, error)) << error;
  }

  TempFolder Temp;
  const std::string Dump = DumpLike(3 * 1024 * 1024 + 123);
  const std::string Source = Temp.Path() + "20261214020000.zip";
  // Lies in a subfolder that SetUp does not create, so a test that copies successfully must create
  // it first.
  const std::string Copy = Temp.Path() + "copia/20261214020000.zip";
};

// The copy holds the same Deflate bytes: same compressed size, CRC and time, and every
// reader gets the dump back.
TEST_F(ZipEntryCopyTest, TheEntryMovesAsItIsStoredIntoAnArchiveOfItsOwn) {
  fs::create_directories(Temp.Path() + "copia");
  std::string error;
  ASSERT_EQ(CopyZipEntry(Source, "DADOS.FBK", Copy, error), ZipEntryCopyResult::Copied) << error;

  const zip_stat_t source = StatOf(Source, "DADOS.FBK");
  const zip_stat_t copy = StatOf(Copy, "DADOS.FBK");
  EXPECT_EQ(copy.comp_size, source.comp_size);
  EXPECT_EQ(copy.crc, source.crc);
  EXPECT_EQ(copy.mtime, source.mtime);
  // valid is 0 only when StatOf found no entry of that name in the copy.
  EXPECT_EQ(StatOf(Copy, "XML.FBK").valid, 0u) << "the other entries stay behind";
  // Requires exactly owner read and write, with no group or other bits.
  EXPECT_EQ(fs::status(Copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // unzip takes -tq and 7z takes the t command; both read every entry back.
  for (const char* tester : {"unzip", "7z"}) {
    const ProcessResult check = RunTool(tester, tester == std::string("7z") ? std::vector<std::string>{"t", Copy}
                                                                             : std::vector<std::string>{"-tq", Copy});
    EXPECT_TRUE(check.Succeeded()) << tester << ": " << check.StdOutTail << check.StdErrTail;
  }
  const ProcessResult extracted = RunTool("unzip", {"-p", Copy, "DADOS.FBK"});
  // EXPECT_TRUE on == keeps gtest from printing megabytes of dump when the check fails.
  EXPECT_TRUE(extracted.StdOut == Dump);
}

// A damaged archive must never be passed on, and what cannot be copied as it is says so
// without writing anything.
TEST_F(ZipEntryCopyTest, DamagedMissingOrStoredEntriesLeaveNothingAtTheTarget) {
  const std::string damaged = Temp.Path() + "damaged.zip";
  // Four bytes are overwritten at mid-file, inside DADOS.FBK's compressed data, so the archive
  // still opens but that entry's data no longer checks.
  fs::copy_file(Source, damaged);
  {
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
    file.put('\x5a').put('\xa5').put('\x00').put('\xff');
  }
  const std::string stored = Temp.Path() + "stored.zip";
  {
    int error = 0;
    // The same dump is stored without compression, a case CopyZipEntry reports as NotDeflate
    // rather than Failed.
    zip_t* zip = zip_open(stored.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const zip_int64_t index = zip_file_add(zip, "DADOS.FBK", zip_source_buffer(zip, Dump.data(), Dump.size(), 0), 0);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(zip), 0);
  }
  const struct {
    const char* name;
    std::string archive;
    const char* entry;
    ZipEntryCopyResult result;
    const char* error;
  } cases[] = {
      {"damaged data", damaged, "DADOS.FBK", ZipEntryCopyResult::Failed, "Dados danificados em DADOS.FBK"},
      {"no such entry", Source, "OUTRO.FBK", ZipEntryCopyResult::Failed, "OUTRO.FBK não encontrado"},
      {"no archive", Temp.Path() + "none.zip", "DADOS.FBK", ZipEntryCopyResult::Failed, "Não foi possível abrir"},
      {"stored entry", stored, "DADOS.FBK", ZipEntryCopyResult::NotDeflate, ""},
  };
  // Every case uses the same target path, so the empty-folder check after each one also shows that
  // the next case starts clean.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = Temp.Path() + "target/out.zip";
    fs::create_directories(Temp.Path() + "target");
    std::string error;
    EXPECT_EQ(CopyZipEntry(c.archive, c.entry, target, error), c.result);
    // find of an empty string returns 0, so the stored case passes whatever the error text is.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(Temp.Path() + "target"));
  }
}

}  // namespace
