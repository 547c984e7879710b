/*
 * Builds three input files, measures each one's size and CRC-32, and has this same executable
 * write them into one archive in a separate process through RunMeasured. That process leaves its
 * peak memory in a side file. The archive is then tested by unzip, 7z and a full libzip read whose
 * figures must equal the measured ones. Inputs whose size already matches are reused across runs;
 * only the archive and the side file are deleted.
 */
#include "Zip64Check.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "ChildRun.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// 8 MiB, the unit for measuring, generating and reading through libzip.
constexpr std::size_t kBlock = 8 << 20;

// Both fields start at zero, which is also crc32_z's starting value, so a zero-byte file or entry
// keeps both at zero.
struct Expected {
  std::uint64_t Size = 0;
  std::uint32_t Crc = 0;
};

// CRC-32 and size of a file, read through.
Expected Measure(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(kBlock);
  Expected expected;
  // A short final read sets eof but still reports its byte count, so the tail is counted before
  // the loop ends. When the size is an exact multiple of the block, one more read returns 0 bytes
  // and changes nothing.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    expected.Crc = static_cast<std::uint32_t>(crc32_z(expected.Crc, reinterpret_cast<Bytef*>(block.data()), got));
    expected.Size += got;
  }
  return expected;
}

void MakeSparse(const std::string& path, std::uint64_t size) {
  // Only the size decides reuse; the content of an existing file is not checked.
  if (fs::exists(path) && fs::file_size(path) == size) return;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // ftruncate grows the empty file to size without writing data, giving zeros that the file system
  // may keep as holes.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error("cannot make " + path);
  close(fd);
}

// xorshift64*: incompressible for deflate and fast enough to write gigabytes.
void MakeRandom(const std::string& path, std::uint64_t size) {
  if (fs::exists(path) && fs::file_size(path) == size) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block(kBlock / 8);
  // A fixed seed gives the same bytes on every run.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  // 4.25 GiB is exactly 544 blocks of 8 MiB, so here every block is written whole; the min only
  // trims a size that is not a multiple.
  for (std::uint64_t written = 0; written < size; written += kBlock) {
    for (std::uint64_t& word : block) {
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      word = state * 0x2545F4914F6CDD1Dull;
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(std::min<std::uint64_t>(kBlock, size - written)));
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Reads every entry to its end through libzip, which also checks each CRC on the way.
std::map<std::string, Expected> ReadWithLibzip(const std::string& archivePath) {
  std::map<std::string, Expected> found;
  int code = 0;
  // When zip_open fails, libzip's error code is put into the exception text.
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) throw std::runtime_error("libzip cannot open the archive, error " + std::to_string(code));
  std::vector<char> block(kBlock);
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file == nullptr) throw std::runtime_error(std::string("libzip cannot open ") + name);
    // Entries are keyed by name, so two entries with the same name would accumulate into one slot.
    Expected& entry = found[name];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, block.data(), block.size())) > 0) {
      entry.Crc = static_cast<std::uint32_t>(
          crc32_z(entry.Crc, reinterpret_cast<Bytef*>(block.data()), static_cast<std::size_t>(got)));
      entry.Size += static_cast<std::uint64_t>(got);
    }
    if (got < 0) throw std::runtime_error(std::string("libzip read error in ") + name + ": " + zip_file_strerror(file));
    zip_fclose(file);
  }
  zip_close(archive);
  return found;
}

bool Report(const char* what, bool passed) {
  std::printf("%-52s %s\n", what, passed ? "OK" : "FAILED");
  return passed;
}

}  // namespace

int Zip64Check(const std::string& folder, const std::string& self) {
  fs::create_directories(folder);
  const std::string base = fs::absolute(folder).string() + "/";
  const std::vector<std::string> files = {base + "zeros-5GiB.bin", base + "random-4.25GiB.bin", base + "after.txt"};
  std::printf("Preparing the input files in %s\n", base.c_str());
  MakeSparse(files[0], 5 * kGiB);
  // With 5 GiB before it, the text file's entry starts past 9.25 GiB of input.
  MakeRandom(files[1], 4 * kGiB + kGiB / 4);
  std::ofstream(files[2]) << "written after 9.25 GiB of other entries\n";
  std::map<std::string, Expected> expected;
  for (const std::string& file : files) expected[fs::path(file).filename().string()] = Measure(file);

  const std::string archive = base + "zip64.zip";
  const std::string stats = archive + ".peak";
  // The inputs are passed in the order they go into the archive.
  const ChildMeasure writer =
      RunMeasured({self, "--write-archive", archive, stats, "0", "6", "libdeflate", files[0], files[1], files[2]});
  long peakKiB = 0;
  // peakKiB stays 0 when the stats file is missing.
  std::ifstream(stats) >> peakKiB;
  std::printf("writer: %.1f s, peak %.1f MiB, archive %.2f GiB\n", writer.Seconds, static_cast<double>(peakKiB) / 1024,
              writer.Succeeded ? static_cast<double>(fs::file_size(archive)) / kGiB : 0.0);
  bool passed = Report("archive written", writer.Succeeded);
  // Using &= instead of returning early runs and prints every later check even after one fails.
  if (passed) {
    passed &= Report("archive larger than 4 GiB", fs::file_size(archive) > 4 * kGiB);
    passed &= Report("unzip -t", RunMeasured({"unzip", "-t", "-qq", archive}).Succeeded);
    passed &= Report("7z t", RunMeasured({"7z", "t", "-bso0", "-bsp0", archive}).Succeeded);
    std::map<std::string, Expected> found = ReadWithLibzip(archive);
    // operator[] inserts a zero entry for a name libzip did not return, which then fails the size
    // or CRC compare. The count check beforehand catches extra entries.
    bool same = found.size() == expected.size();
    for (const auto& [name, entry] : expected)
      same = same && found[name].Size == entry.Size && found[name].Crc == entry.Crc;
    passed &= Report("libzip reads every entry with its size and CRC-32", same);
  }
  // Cleanup happens whatever the result; the inputs are left for the next run.
  fs::remove(archive);
  fs::remove(stats);
  return passed ? 0 : 1;
}

}  // namespace bench
