#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZipArchiveWriter.h"
#include "archive/ZipOutputFile.h"
#include "archive/ZipRecords.h"

// A ZIP archive written one entry at a time from descriptors read to their end, whose size
// need not be known beforehand: a pipe fed by a running dump as well as a file. Each entry
// is Deflate, mode 0600; its local header is written before the data with empty CRC and
// sizes and rewritten once they are known. The archive appears at its path only through
// Commit (a ZipOutputFile): an object destroyed before that leaves nothing behind.
//
// Memory is bounded whatever the entries' sizes (ParallelDeflate's ring of chunks). Add
// may run on another thread than the one that made the object, one call at a time;
// BytesRead and BytesWritten may be read meanwhile from any thread.
class ZipStreamWriter {
 public:
  // options: level, workers, engine, ZIP64 and progress as for WriteZipArchive.
  ZipStreamWriter(std::string archivePath, ZipOptions options = {});
  ~ZipStreamWriter();
  ZipStreamWriter(const ZipStreamWriter&) = delete;
  ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

  // Creates the temporary file. False with error set.
  bool Open(std::string& error);

  static constexpr std::uint64_t kUnknownSize = UINT64_MAX;

  // Appends the entry name holding what input (borrowed) yields until its end. sizeHint:
  // the most bytes expected, kUnknownSize when unknown; the local header takes ZIP64
  // fields unless the hint keeps the entry well under 4 GiB. modified: the entry's time. False with error set
  // (naming the entry and the cause) when reading, compressing or writing failed, the
  // name repeats an entry's, or the entry outgrew its local header; the archive is then
  // unusable unless DropLast succeeds.
  bool Add(const std::string& name, int input, std::uint64_t sizeHint, std::time_t modified, std::string& error);

  // Removes the last entry Add started, complete or not (its producer failed): the
  // archive goes on as it was before it. False with error set when the file could not be
  // cut back.
  bool DropLast(std::string& error);

  // The entries written so far, in order.
  const std::vector<ZipEntryRecord>& Entries() const { return FEntries; }

  // Input bytes of the entry under way (or the last one), and archive bytes so far.
  std::uint64_t BytesRead() const { return FBytesRead.load(std::memory_order_relaxed); }
  std::uint64_t BytesWritten() const { return FBytesWritten.load(std::memory_order_relaxed); }

  // Writes the central directory and the end records, syncs and renames the archive onto
  // its path, replacing a file there. False with error set; nothing is at the path then
  // that was not there before.
  bool Commit(std::string& error);

 private:
  bool WriteEntry(ZipEntryRecord& entry, int input, std::string& error);

  std::string FPath;
  ZipOptions FOptions;
  ZipOutputFile FOut;
  std::unique_ptr<ParallelDeflate> FDeflater;  // made with the first entry
  std::vector<ZipEntryRecord> FEntries;
  bool FLastAdded = false;  // FEntries.back() is the last entry Add started
  std::atomic<std::uint64_t> FBytesRead{0};
  std::atomic<std::uint64_t> FBytesWritten{0};
};
