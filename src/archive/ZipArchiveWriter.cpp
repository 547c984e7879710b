#include "archive/ZipArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <set>
#include <system_error>
#include <thread>

#include "archive/ParallelDeflate.h"
#include "archive/ZipOutputFile.h"
#include "archive/ZipRecords.h"
#include "common/UniqueFd.h"

namespace {

constexpr unsigned kMaxDefaultWorkers = 8;

// The local header must know before compressing whether its sizes need ZIP64 fields.
// Deflate can make incompressible input slightly larger, and the file may still grow
// while it is read, so inputs this close to 4 GiB get the fields already.
constexpr std::uint64_t kLocalZip64From = kZip64Marker - (std::uint64_t{64} << 20);

std::string BareName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SystemMessage(int error) { return std::system_category().message(error); }

bool Failed(std::string& error, const std::string& text) {
  error = text;
  return false;
}

bool Write(ZipOutputFile& out, const std::vector<unsigned char>& bytes) {
  return out.Write(bytes.data(), bytes.size());
}

// Reports the bytes written to the caller's progress function at its interval.
class ProgressClock {
 public:
  explicit ProgressClock(const ZipOptions& options)
      : FReport(options.Progress), FEvery(std::max(options.ProgressEveryMs, 1)), FNext(Clock::now() + FEvery) {}
  void Tick(std::uint64_t bytes) {
    if (!FReport || Clock::now() < FNext) return;
    FNext = Clock::now() + FEvery;
    FReport(bytes);
  }

 private:
  using Clock = std::chrono::steady_clock;
  const std::function<void(std::uint64_t)>& FReport;
  std::chrono::milliseconds FEvery;
  Clock::time_point FNext;
};

// Appends one entry: its local header, written first with empty CRC and sizes and
// rewritten once they are known, then the compressed data.
bool AddFile(ZipOutputFile& out, ParallelDeflate& deflater, ProgressClock& progress, const std::string& path,
             const ZipOptions& options, ZipEntryRecord& entry, std::string& error) {
  const UniqueFd input(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!input || fstat(input.Get(), &status) != 0)
    return Failed(error, "Não foi possível abrir o arquivo (" + path + "): " + SystemMessage(errno));
  if (!S_ISREG(status.st_mode)) return Failed(error, "Não é um arquivo comum (" + path + ")");
  entry.Name = BareName(path);
  SetDosTime(entry, status.st_mtime);
  entry.LocalZip64 = options.ForceZip64 || static_cast<std::uint64_t>(status.st_size) >= kLocalZip64From;
  entry.LocalHeaderOffset = out.Offset();
  if (!Write(out, ZipLocalHeader(entry))) return Failed(error, out.Error());

  ParallelDeflate::Result result;
  std::string cause;
  const bool compressed = deflater.Compress(
      input.Get(),
      [&out, &progress](const unsigned char* data, std::size_t size) {
        if (!out.Write(data, size)) return false;
        progress.Tick(out.Offset());
        return true;
      },
      result, cause);
  if (!compressed) {
    // A refused write is the output's failure, and the output has the better message.
    if (!out.Error().empty()) return Failed(error, out.Error());
    return Failed(error, "Não foi possível compactar o arquivo (" + path + "): " + cause);
  }
  entry.Crc32 = result.Crc32;
  entry.UncompressedBytes = result.InputBytes;
  entry.CompressedBytes = result.OutputBytes;
  if (!FitsLocalHeader(entry)) return Failed(error, "O arquivo passou de 4 GiB enquanto era compactado (" + path + ")");
  const std::vector<unsigned char> header = ZipLocalHeader(entry);
  if (!out.PatchAt(entry.LocalHeaderOffset, header.data(), header.size())) return Failed(error, out.Error());
  return true;
}

bool CheckNames(const std::vector<std::string>& files, std::string& error) {
  std::set<std::string> names;
  for (const std::string& path : files) {
    const std::string name = BareName(path);
    if (name.empty() || name == "." || name == "..") return Failed(error, "Não é um arquivo comum (" + path + ")");
    if (!names.insert(name).second)
      return Failed(error, "Dois arquivos com o mesmo nome no arquivo zip (" + name + ")");
  }
  return true;
}

unsigned WorkerCount(const ZipOptions& options) {
  if (options.Workers > 0) return options.Workers;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDefaultWorkers);
}

bool WriteArchive(const std::string& archivePath, const std::vector<std::string>& files, std::string& error,
                  const ZipOptions& options) {
  if (!CheckNames(files, error)) return false;
  ZipOutputFile out(archivePath);
  if (!out.Open()) return Failed(error, out.Error());

  std::vector<ZipEntryRecord> entries(files.size());
  if (!files.empty()) {
    ParallelDeflate deflater(options.Level, WorkerCount(options));
    ProgressClock progress(options);
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!AddFile(out, deflater, progress, files[i], options, entries[i], error)) return false;
  }

  const std::uint64_t centralOffset = out.Offset();
  for (const ZipEntryRecord& entry : entries)
    if (!Write(out, ZipCentralHeader(entry, options.ForceZip64))) return Failed(error, out.Error());
  const std::uint64_t centralSize = out.Offset() - centralOffset;
  // 7-Zip takes a file for an empty archive only when it starts with the classic end
  // record, so an archive without entries never gets the ZIP64 one.
  const bool forceZip64End = options.ForceZip64 && !entries.empty();
  if (!Write(out, ZipEndRecords(entries.size(), centralOffset, centralSize, forceZip64End)))
    return Failed(error, out.Error());
  if (!out.Commit()) return Failed(error, out.Error());
  return true;
}

}  // namespace

bool WriteZipArchive(const std::string& archivePath, const std::vector<std::string>& files, std::string& error,
                     const ZipOptions& options) {
  error.clear();
  try {
    return WriteArchive(archivePath, files, error, options);
  } catch (const std::exception& e) {
    // Out of memory or no thread to be had; the output file's destructor has removed
    // the temporary file by now.
    error = std::string("Não foi possível gravar o arquivo zip (") + archivePath + "): " + e.what();
    return false;
  }
}
