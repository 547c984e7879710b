/*
 * Tests WriteZipArchive, which packs a list of files into one deflated archive under their bare
 * names. A round trip over several option sets is checked with three independent readers and with
 * 7z's per-entry headers. Other tests walk the forced-ZIP64 records by byte offset and check the
 * empty archive, the progress callback and the 0600 mode. Parameterized failure cases must return
 * false with a telling error and leave the output folder as it was. The fixture gives each test
 * its own temp folder, with inputs under "dump/" and the archive "out/Terça.zip".
 */
#include "archive/ZipArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/RandomBytes.h"
#include "platform/ProcessRunner.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Entry name -> content.
using Contents = std::map<std::string, std::string>;

// Rows like those of a database dump: much repeated structure, varying numbers.
std::string DumpLikeBytes(std::size_t size) {
  // Rows are appended until the size is reached and the text is then truncated, so the length is
  // exact and the bytes are the same on every run. Row 0 is "VENDA;100000;CLIENTE 0;TOTAL
  // 0,50;\n".
  std::string bytes;
  for (int row = 0; bytes.size() < size; ++row)
    bytes += "VENDA;" + std::to_string(100000 + row) + ";CLIENTE " + std::to_string(row * 7919 % 20011) + ";TOTAL " +
             std::to_string(row * 31 % 9973) + ",50;\n";
  bytes.resize(size);
  return bytes;
}

// The files that a backup archive has to carry: empty, tiny, exactly one compression
// chunk (1 MiB), several chunks of compressible and of incompressible data, a non-ASCII
// name.
const Contents& SampleFiles() {
  // The static is built once and shared by every test. The sizes 3 MiB + 123 and 2 MiB + 5 end
  // partway through a chunk, and 70000 bytes is less than one chunk.
  static const Contents files = {
      {"vazio.txt", ""},
      {"um.bin", "x"},
      {"bloco.bin", DumpLikeBytes(1 * kMiB)},
      {"DADOS.FBK", DumpLikeBytes(3 * kMiB + 123)},
      {"aleatorio.bin", RandomBytes(2 * kMiB + 5, 1)},
      {"Cópia de segurança - Terça.FBK", DumpLikeBytes(70000)},
  };
  return files;
}

ProcessResult RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  // Both tools decode and write names in the locale's character set.
  return RunProcess({program, arguments, {{"LC_ALL", "C.UTF-8"}}, true});
}

Contents FilesIn(const std::string& folder) {
  Contents files;
  // Only a flat folder is expected. A subfolder fails the EXPECT, which catches entries that were
  // stored with a path.
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    files[entry.path().filename().string()] = ReadFileText(entry.path().string());
  }
  return files;
}

Contents ReadWithLibzip(const std::string& archivePath) {
  Contents files;
  int code = 0;
  // ZIP_CHECKCONS asks libzip for its stricter consistency checks, so an archive the external
  // tools accept can still fail here. When the open fails, the returned map is empty and the
  // caller's comparison fails.
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  EXPECT_NE(archive, nullptr) << "libzip error " << code;
  if (archive == nullptr) return files;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // Every entry must be deflated, including the empty, one-byte and incompressible ones.
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
    std::string content(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    EXPECT_NE(file, nullptr) << stat.name;
    if (file == nullptr) continue;
    EXPECT_EQ(zip_fread(file, content.data(), content.size()), static_cast<zip_int64_t>(content.size()));
    // libzip checks the CRC while reading, and zip_fclose reports a mismatch.
    EXPECT_EQ(zip_fclose(file), 0) << stat.name << ": CRC or stream error";
    files[stat.name] = content;
  }
  zip_close(archive);
  return files;
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// What 7-Zip's technical listing says of each entry: its method, attributes and
// "characteristics" (UTF8 there means the name is flagged as UTF-8). Readers on this
// machine decode unflagged names as UTF-8 too, so only the listing shows a missing flag.
void ExpectEntryHeaders(const std::string& archivePath, const Contents& expected) {
  const ProcessResult listing = RunTool("7z", {"l", "-slt", archivePath});
  ASSERT_TRUE(listing.Succeeded()) << listing.StdOut << listing.StdErrTail;
  std::map<std::string, std::map<std::string, std::string>> entries;
  std::string path;
  // Parsing starts at the first "----------" line, so the archive's own properties are not taken
  // for an entry.
  std::istringstream lines(listing.StdOut.substr(listing.StdOut.find("----------")));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 3);
    // Each "Path" line starts a new entry, and the keys that follow attach to it until the next
    // one.
    if (key == "Path") path = value;
    entries[path][key] = value;
  }
  EXPECT_EQ(entries.size(), expected.size());
  for (const auto& [name, content] : expected) {
    SCOPED_TRACE(name);
    auto& entry = entries[name];
    EXPECT_EQ(entry["Method"], "Deflate");
    // Only the text from the first '-' onward is compared, and it must be the Unix mode for 0600.
    EXPECT_EQ(entry["Attributes"].substr(entry["Attributes"].find('-')), "-rw-------");
    // The flag is expected exactly on names with a non-ASCII byte: "Cópia de segurança -
    // Terça.FBK" carries it and "DADOS.FBK" does not.
    EXPECT_EQ(entry["Characteristics"].find("UTF8") != std::string::npos, !IsAscii(name));
  }
}

// The archive holds exactly these files for Info-ZIP unzip, 7-Zip and libzip alike: each
// tests it, then extracts it and the bytes and names are compared.
void ExpectEveryReaderFinds(const std::string& archivePath, const Contents& expected, const std::string& scratch) {
  // Both external tools test the archive before extracting it, so a CRC or structure error fails
  // even when the extracted bytes would compare equal.
  ProcessResult test = RunTool("unzip", {"-t", "-qq", archivePath});
  EXPECT_TRUE(test.Succeeded()) << "unzip -t: " << test.StdOut << test.StdErrTail;
  test = RunTool("7z", {"t", archivePath});
  EXPECT_TRUE(test.Succeeded()) << "7z t: " << test.StdOut << test.StdErrTail;

  const std::string unzipped = scratch + "unzip/", sevenZipped = scratch + "7z/";
  fs::create_directories(unzipped);
  ProcessResult extract = RunTool("unzip", {"-qq", archivePath, "-d", unzipped});
  EXPECT_TRUE(extract.Succeeded()) << extract.StdOut << extract.StdErrTail;
  EXPECT_EQ(FilesIn(unzipped), expected) << "unzip";
  extract = RunTool("7z", {"x", "-o" + sevenZipped, archivePath});
  EXPECT_TRUE(extract.Succeeded()) << extract.StdOut << extract.StdErrTail;
  EXPECT_EQ(FilesIn(sevenZipped), expected) << "7z";
  EXPECT_EQ(ReadWithLibzip(archivePath), expected) << "libzip";
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Builds the value from the highest byte down, so the bytes 50 4b 05 06 read as 0x06054b50.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint64_t Le64(const std::string& bytes, std::size_t at) {
  // Reads the low 32 bits first, then shifts the high word up.
  return Le32(bytes, at) | (std::uint64_t{Le32(bytes, at + 4)} << 32);
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  // A set, because the order does not matter. It is used to show that no temporary file was left
  // next to the archive.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class ZipArchiveWriterTest : public ::testing::Test {
 public:
  // Writes the files into a folder of their own and returns their paths.
  std::vector<std::string> MakeInputs(const Contents& files) {
    std::vector<std::string> paths;
    for (const auto& [name, content] : files) {
      // The paths come in map order, sorted by name.
      paths.push_back(Inputs + name);
      WriteFileText(paths.back(), content);
    }
    return paths;
  }

  // Temp is declared before the strings that call Temp.Path(), and members are initialized in
  // declaration order. Moving it below them would read an unconstructed TempFolder.
  TempFolder Temp;
  std::string Inputs = Temp.Path() + "dump/";
  std::string Output = Temp.Path() + "out/";
  std::string Archive = Output + "Terça.zip";

  // Only the output folder is created here. The writer does not create a missing folder, as the
  // ArchiveFolderMissing case expects.
  void SetUp() override { fs::create_directories(Output); }
};

struct OptionsCase {
  const char* Name;
  ZipOptions Options;
};
// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const OptionsCase& options, std::ostream* out) { *out << options.Name; }

class ZipArchiveWriterRoundTripTest : public ZipArchiveWriterTest, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(ZipArchiveWriterRoundTripTest, EveryReaderFindsEachFileUnderItsBareName) {
  // A stale archive is written first, so the write must replace it. The error is preset to show
  // that a successful call clears it.
  WriteFileText(Archive, "last week's archive, to be replaced");
  std::string error = "left over";
  ASSERT_TRUE(WriteZipArchive(Archive, MakeInputs(SampleFiles()), error, GetParam().Options)) << error;
  EXPECT_EQ(error, "");
  // Only Terça.zip may remain in the output folder: no temporary file.
  EXPECT_EQ(NamesIn(Output), std::set<std::string>{"Terça.zip"});
  ExpectEveryReaderFinds(Archive, SampleFiles(), Temp.Path() + "check/");
  ExpectEntryHeaders(Archive, SampleFiles());
}

INSTANTIATE_TEST_SUITE_P(ZipOptions, ZipArchiveWriterRoundTripTest,
                         ::testing::Values(OptionsCase{"Default", {}}, OptionsCase{"OneWorker", {6, 1, false}},
                                           OptionsCase{"FiveWorkersFastest", {1, 5, false}},
                                           OptionsCase{"ForcedZip64", {6, 0, true}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ZipArchiveWriterTest, ForcedZip64WritesTheZip64RecordsReadersRelyOn) {
  std::string error;
  ASSERT_TRUE(WriteZipArchive(Archive, MakeInputs(SampleFiles()), error, {6, 0, true})) << error;
  const std::string bytes = ReadFileText(Archive);

  // The classic end record only points to the ZIP64 one: every field holds its marker.
  const std::size_t end = bytes.size() - 22;
  ASSERT_EQ(Le32(bytes, end), 0x06054b50u);
  EXPECT_EQ(Le32(bytes, end + 8), 0xFFFFFFFFu);   // entry counts
  EXPECT_EQ(Le32(bytes, end + 12), 0xFFFFFFFFu);  // central directory size
  EXPECT_EQ(Le32(bytes, end + 16), 0xFFFFFFFFu);  // central directory offset
  const std::size_t locator = end - 20;
  ASSERT_EQ(Le32(bytes, locator), 0x07064b50u);
  const std::size_t zip64End = Le64(bytes, locator + 8);
  ASSERT_EQ(Le32(bytes, zip64End), 0x06064b50u);
  // At offset 32 the ZIP64 end record holds the total entry count, and at offset 48 the position
  // of the central directory.
  EXPECT_EQ(Le64(bytes, zip64End + 32), SampleFiles().size());

  // Each central header and each local header keeps its sizes (and the central one its
  // offset) in a ZIP64 extra field.
  std::size_t at = Le64(bytes, zip64End + 48);
  for (std::size_t i = 0; i < SampleFiles().size(); ++i) {
    ASSERT_EQ(Le32(bytes, at), 0x02014b50u);
    // Le32 reads four bytes, so the mask keeps only the two-byte length field at each offset.
    const std::size_t nameLength = Le32(bytes, at + 28) & 0xFFFF, extraLength = Le32(bytes, at + 30) & 0xFFFF;
    EXPECT_EQ(Le32(bytes, at + 42), 0xFFFFFFFFu);
    EXPECT_EQ(extraLength, 4u + 24u);
    // The first extra block's header, read as one 32-bit value, has id 1 in its low half and a
    // data size of 24 in its high half. The 24 bytes are three 8-byte values: two sizes and the
    // offset.
    EXPECT_EQ(Le32(bytes, at + 46 + nameLength), (24u << 16) | 1u);
    // The local header offset is the third value, after the 4-byte block header and the two 8-byte
    // sizes.
    const std::size_t local = Le64(bytes, at + 46 + nameLength + 4 + 16);
    ASSERT_EQ(Le32(bytes, local), 0x04034b50u);
    EXPECT_EQ(Le32(bytes, local + 18), 0xFFFFFFFFu);
    // The local header's ZIP64 block has size 16: the two sizes only, with no offset.
    EXPECT_EQ(Le32(bytes, local + 30 + (Le32(bytes, local + 26) & 0xFFFF)), (16u << 16) | 1u);
    // Steps over the fixed 46 bytes, the name and the extra field. Entry comments are not counted,
    // so this walk expects none.
    at += 46 + nameLength + extraLength;
  }
}

TEST_F(ZipArchiveWriterTest, NoFilesMakeAValidEmptyArchive) {
  for (bool forceZip64 : {false, true}) {
    SCOPED_TRACE(forceZip64 ? "ZIP64" : "classic");
    std::string error;
    ASSERT_TRUE(WriteZipArchive(Archive, {}, error, {6, 0, forceZip64})) << error;
    // Both modes give 22 bytes, so even a forced ZIP64 run writes no ZIP64 records for an empty
    // archive.
    EXPECT_EQ(fs::file_size(Archive), 22u) << "the classic end record alone";
    const ProcessResult test = RunTool("7z", {"t", Archive});
    EXPECT_TRUE(test.Succeeded()) << test.StdOut << test.StdErrTail;
    EXPECT_EQ(ReadWithLibzip(Archive), Contents{});
  }
}

// A large archive reports its bytes so far while it is written, never more than it wrote.
TEST_F(ZipArchiveWriterTest, ProgressReportsTheBytesWrittenSoFar) {
  const std::vector<std::string> files = MakeInputs({{"DADOS.FBK", RandomBytes(16 * kMiB, 7)}});
  std::vector<std::uint64_t> reports;
  ZipOptions options;
  // With a 1 ms interval, a 16 MiB incompressible input is sure to produce several reports.
  options.ProgressEveryMs = 1;
  options.Progress = [&reports](std::uint64_t bytes) { reports.push_back(bytes); };
  std::string error;
  ASSERT_TRUE(WriteZipArchive(Archive, files, error, options)) << error;
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_GT(reports.front(), 0u);
  // Reports never decrease and start above zero. The last one may trail the final size, since it
  // may not cover the bytes written after it.
  EXPECT_LE(reports.back(), fs::file_size(Archive));
}

TEST_F(ZipArchiveWriterTest, ArchiveIsReadableByItsOwnerOnlyWhateverTheUmask) {
  WriteFileText(Archive, "older archive");
  fs::permissions(Archive, fs::perms::all);
  // The stale archive is made world-writable and the umask cleared, so the 0600 result cannot come
  // from the old file's mode or from the mask. The mask is restored before the ASSERT, because a
  // failing ASSERT returns early.
  const mode_t previousMask = umask(0);
  std::string error;
  const bool written = WriteZipArchive(Archive, MakeInputs({{"DADOS.FBK", "dump"}}), error);
  umask(previousMask);
  ASSERT_TRUE(written) << error;
  struct stat status {};
  ASSERT_EQ(stat(Archive.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A failure of any step leaves the output folder as it was: a previous archive keeps
// its content, no new archive and no temporary file appear.
struct FailureCase {
  const char* Name;
  // Fills archivePath and files from the fixture's folders.
  void (*Arrange)(ZipArchiveWriterTest& test, std::string& archivePath, std::vector<std::string>& files);
  const char* ErrorPart;
  // Unlimited by default; only DiskFillsUp sets a 1 MiB limit.
  rlim_t FileSizeLimit = RLIM_INFINITY;
};
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.Name; }

class ZipArchiveWriterFailureTest : public ZipArchiveWriterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ZipArchiveWriterFailureTest, ReturnsFalseAndLeavesTheOutputFolderAsItWas) {
  std::string archivePath = Archive;
  std::vector<std::string> files;
  GetParam().Arrange(*this, archivePath, files);
  // Arrange runs before the stale archive and the baseline listing, so anything it created, such
  // as the Segunda.zip folder, is part of "before".
  WriteFileText(Archive, "last week's archive");
  const std::set<std::string> before = NamesIn(Output);

  // A file size limit makes writes fail part-way for root too, as a full disk would.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limited = previous;
  limited.rlim_cur = GetParam().FileSizeLimit;
  // Ignoring SIGXFSZ turns a write past the limit into an "File too large" error instead of a
  // signal that would kill the test process.
  const sighandler_t previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string error;
  const bool written = WriteZipArchive(archivePath, files, error);
  // The limit and the handler are restored before the checks below, so a failed EXPECT cannot leak
  // them into later tests.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find(GetParam().ErrorPart), std::string::npos) << error;
  EXPECT_EQ(NamesIn(Output), before);
  EXPECT_EQ(ReadFileText(Archive), "last week's archive");
}

void MissingSecondInput(ZipArchiveWriterTest& test, std::string&, std::vector<std::string>& files) {
  files = test.MakeInputs({{"DADOS.FBK", RandomBytes(3 * kMiB, 2)}});
  // The second path is never created, and the error must name it.
  files.push_back(test.Inputs + "XML.FBK");
}
void InputIsAFolder(ZipArchiveWriterTest& test, std::string&, std::vector<std::string>& files) {
  fs::create_directories(test.Inputs + "XML.FBK");
  files = {test.Inputs + "XML.FBK"};
}
void TwoInputsWithOneName(ZipArchiveWriterTest& test, std::string&, std::vector<std::string>& files) {
  // Both inputs have the bare name DADOS.FBK in different folders, which must be refused with a
  // "mesmo nome" error.
  files = test.MakeInputs({{"DADOS.FBK", "first"}});
  WriteFileText(test.Inputs + "other/DADOS.FBK", "second");
  files.push_back(test.Inputs + "other/DADOS.FBK");
}
void ArchiveFolderMissing(ZipArchiveWriterTest& test, std::string& archivePath, std::vector<std::string>& files) {
  files = test.MakeInputs({{"DADOS.FBK", "dump"}});
  archivePath = test.Output + "missing/Terça.zip";
}
void ArchiveFolderRefusesNewFiles(ZipArchiveWriterTest& test, std::string& archivePath,
                                  std::vector<std::string>& files) {
  files = test.MakeInputs({{"DADOS.FBK", "dump"}});
  archivePath = "/sys/Terça.zip";  // refused even to root, unlike a folder without write permission
}
void ArchivePathIsAFolder(ZipArchiveWriterTest& test, std::string& archivePath, std::vector<std::string>& files) {
  files = test.MakeInputs({{"DADOS.FBK", "dump"}});
  archivePath = test.Output + "Segunda.zip";
  // An existing folder at the archive path gives "Is a directory".
  fs::create_directories(archivePath);
}
void DiskFillsUp(ZipArchiveWriterTest& test, std::string&, std::vector<std::string>& files) {
  // 3 MiB of random bytes does not compress, so the archive has to grow past the 1 MiB limit.
  files = test.MakeInputs({{"DADOS.FBK", RandomBytes(3 * kMiB, 3)}});
}

INSTANTIATE_TEST_SUITE_P(
    ZipFailures, ZipArchiveWriterFailureTest,
    ::testing::Values(FailureCase{"MissingSecondInput", MissingSecondInput, "XML.FBK): No such file or directory"},
                      FailureCase{"InputIsAFolder", InputIsAFolder, "Não é um arquivo comum"},
                      FailureCase{"TwoInputsWithOneName", TwoInputsWithOneName, "mesmo nome"},
                      FailureCase{"ArchiveFolderMissing", ArchiveFolderMissing, "No such file or directory"},
                      FailureCase{"ArchiveFolderRefusesNewFiles", ArchiveFolderRefusesNewFiles, "Permission denied"},
                      FailureCase{"ArchivePathIsAFolder", ArchivePathIsAFolder, "Is a directory"},
                      FailureCase{"DiskFillsUp", DiskFillsUp, "File too large", 1 * kMiB}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
