#include "archive/ZipStreamWriter.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "archive/ErrorOut.h"

namespace {

constexpr unsigned kMaxDefaultWorkers = 8;

// The local header must know before compressing whether its sizes need ZIP64 fields.
// Deflate can make incompressible input slightly larger, and a file may still grow while
// it is read, so inputs this close to 4 GiB get the fields already.
constexpr std::uint64_t kLocalZip64From = kZip64Marker - (std::uint64_t{64} << 20);

unsigned WorkerCount(const ZipOptions& options) {
  if (options.Workers > 0) return options.Workers;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDefaultWorkers);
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

}  // namespace

ZipStreamWriter::ZipStreamWriter(std::string archivePath, ZipOptions options)
    : FPath(archivePath), FOptions(std::move(options)), FOut(std::move(archivePath)) {}

ZipStreamWriter::~ZipStreamWriter() = default;

bool ZipStreamWriter::Open(std::string& error) {
  if (!FOut.Open()) return Failed(error, FOut.Error());
  return true;
}

bool ZipStreamWriter::Add(const std::string& name, int input, std::uint64_t sizeHint, std::time_t modified,
                          std::string& error) {
  error.clear();
  FLastAdded = false;
  FBytesRead = 0;
  if (std::any_of(FEntries.begin(), FEntries.end(), [&name](const ZipEntryRecord& e) { return e.Name == name; }))
    return Failed(error, "Dois arquivos com o mesmo nome no arquivo zip (" + name + ")");
  ZipEntryRecord entry;
  entry.Name = name;
  SetDosTime(entry, modified);
  // A size known from the start and far from 4 GiB keeps the classic local header.
  entry.LocalZip64 = FOptions.ForceZip64 || sizeHint >= kLocalZip64From;
  entry.LocalHeaderOffset = FOut.Offset();
  FEntries.push_back(entry);
  FLastAdded = true;
  return WriteEntry(FEntries.back(), input, error);
}

bool ZipStreamWriter::WriteEntry(ZipEntryRecord& entry, int input, std::string& error) {
  try {
    if (!FDeflater)
      FDeflater = std::make_unique<ParallelDeflate>(FOptions.Level, WorkerCount(FOptions), std::size_t{1} << 20,
                                                    FOptions.Engine);
  } catch (const std::exception& e) {
    return Failed(error, "Não foi possível compactar o arquivo (" + entry.Name + "): " + e.what());
  }
  if (!Write(FOut, ZipLocalHeader(entry))) return Failed(error, FOut.Error());
  ProgressClock progress(FOptions);
  ParallelDeflate::Result result;
  std::string cause;
  const bool compressed = FDeflater->Compress(
      input,
      [this, &progress](const unsigned char* data, std::size_t size) {
        if (!FOut.Write(data, size)) return false;
        FBytesWritten = FOut.Offset();
        progress.Tick(FOut.Offset());
        return true;
      },
      result, cause, &FBytesRead);
  if (!compressed) {
    // A refused write is the output's failure, and the output has the better message.
    if (!FOut.Error().empty()) return Failed(error, FOut.Error());
    return Failed(error, "Não foi possível compactar o arquivo (" + entry.Name + "): " + cause);
  }
  entry.Crc32 = result.Crc32;
  entry.UncompressedBytes = result.InputBytes;
  entry.CompressedBytes = result.OutputBytes;
  if (!FitsLocalHeader(entry))
    return Failed(error, "O arquivo passou de 4 GiB enquanto era compactado (" + entry.Name + ")");
  const std::vector<unsigned char> header = ZipLocalHeader(entry);
  if (!FOut.PatchAt(entry.LocalHeaderOffset, header.data(), header.size())) return Failed(error, FOut.Error());
  return true;
}

bool ZipStreamWriter::DropLast(std::string& error) {
  if (!FLastAdded || FEntries.empty()) return Failed(error, "Nenhum arquivo a remover do arquivo zip");
  if (!FOut.TruncateTo(FEntries.back().LocalHeaderOffset)) return Failed(error, FOut.Error());
  FEntries.pop_back();
  FLastAdded = false;
  FBytesWritten = FOut.Offset();
  return true;
}

bool ZipStreamWriter::Commit(std::string& error) {
  const std::uint64_t centralOffset = FOut.Offset();
  for (const ZipEntryRecord& entry : FEntries)
    if (!Write(FOut, ZipCentralHeader(entry, FOptions.ForceZip64))) return Failed(error, FOut.Error());
  const std::uint64_t centralSize = FOut.Offset() - centralOffset;
  // 7-Zip takes a file for an empty archive only when it starts with the classic end
  // record, so an archive without entries never gets the ZIP64 one.
  const bool forceZip64End = FOptions.ForceZip64 && !FEntries.empty();
  if (!Write(FOut, ZipEndRecords(FEntries.size(), centralOffset, centralSize, forceZip64End)))
    return Failed(error, FOut.Error());
  if (!FOut.Commit()) return Failed(error, FOut.Error());
  return true;
}
