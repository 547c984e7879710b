#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/AtomicFile.h"

// A file that appears at its path whole or not at all: an AtomicFile, written under a
// temporary name in the target's folder (mode 0600, whatever the umask) and renamed onto
// the target by Commit once flushed and synced, the folder synced after. Until then a
// file already at the target is left as it is; an object that goes without a successful
// Commit removes its temporary file. Writes are buffered, and the disk writes of what
// was written are started every few MiB, so the final sync costs little.
//
// Every call is checked. The first failure is kept in Error() as a sentence naming the
// file and the cause; after it every call returns false and does nothing.
class ZipOutputFile {
 public:
  explicit ZipOutputFile(std::string targetPath);
  ~ZipOutputFile();
  ZipOutputFile(const ZipOutputFile&) = delete;
  ZipOutputFile& operator=(const ZipOutputFile&) = delete;

  // Creates the temporary file.
  bool Open();
  // Appends at Offset().
  bool Write(const void* data, std::size_t size);
  // Overwrites bytes written before, at offset; Offset() does not change.
  bool PatchAt(std::uint64_t offset, const void* data, std::size_t size);
  // Drops everything written from offset on (at most Offset()): the file ends there and
  // the next write goes there.
  bool TruncateTo(std::uint64_t offset);
  // Bytes written so far.
  std::uint64_t Offset() const { return FOffset; }
  // Flushes, syncs, closes, renames onto the target path and syncs the folder.
  bool Commit();

  const std::string& Error() const { return FError; }
  const std::string& TemporaryPath() const { return FFile.Path(); }

 private:
  bool Flush();
  void StartWriteback();
  bool WriteAll(const unsigned char* data, std::size_t size);
  bool Fail(const std::string& what, const std::string& name);
  bool Fail(const Result& failure);

  std::string FTargetPath;
  AtomicFile FFile;
  std::uint64_t FOffset = 0;
  std::uint64_t FWritebackFrom = 0;
  std::vector<unsigned char> FBuffer;
  std::string FError;
};
