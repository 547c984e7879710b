#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/ParallelDeflate.h"

// The built-in ZIP writer of the backup archive.

struct ZipOptions {
  // The compression level, 1 (fastest) to 9 (smallest), as zlib counts them.
  int Level = 6;
  // Compression threads; 0 means one per core, at most 8 (memory grows by about 4.5 MiB
  // per thread).
  unsigned Workers = 0;
  // ZIP64 records for every entry and for the end of the archive even where the classic
  // fields would do (an archive without entries keeps the classic end). Archives over
  // 4 GiB, entries over 4 GiB and more than 65534 entries get them regardless.
  bool ForceZip64 = false;
  // Called about every ProgressEveryMs while entries are written, with the archive's
  // bytes so far, so that a large archive does not look hung.
  std::function<void(std::uint64_t bytesWritten)> Progress = nullptr;
  int ProgressEveryMs = 10000;
  // libdeflate costs about a third of zlib's CPU for the same size (bench_backup_archive).
  ParallelDeflate::Engine Engine = ParallelDeflate::Engine::Libdeflate;
};

// Writes a new ZIP archive at archivePath holding each of files, in the order given, as
// one Deflate entry under its bare file name (the text after the last "/"). Names that
// are non-ASCII UTF-8 are flagged as UTF-8; every entry has mode 0600 and the file's
// modification time. The list may be empty: the archive then has no entries.
//
// True when the archive is complete at archivePath: mode 0600, synced, having replaced
// any file that was there. False when anything failed — an input that cannot be opened
// or read, is not a regular file or repeats another's bare name, or an archive that
// cannot be written, synced or renamed into place; error then holds a sentence naming
// the file and the cause, nothing at archivePath was created or changed, and no
// temporary file is left. Never throws.
bool WriteZipArchive(const std::string& archivePath, const std::vector<std::string>& files, std::string& error,
                     const ZipOptions& options = {});
