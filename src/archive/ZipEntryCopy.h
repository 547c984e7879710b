#pragma once

#include <string>

// One entry of an archive copied into a new archive of its own without packing it again:
// the entry's Deflate bytes are written as they are stored, under the same name, CRC and
// modification time, and inflated on the way only to check them against the entry's CRC
// and size. A copy of a dump costs about the read and the write, not a new compression.

enum class ZipEntryCopyResult {
  Copied,      // the new archive is complete at archivePath
  NotDeflate,  // the entry is stored another way (or encrypted): nothing was written
  Failed,      // error says why; nothing at archivePath was created or changed
};

// Writes a new archive at archivePath holding sourceArchive's entry entryName alone, with
// the same rules as WriteZipArchive: mode 0600, synced, replacing a file there; a failure
// leaves nothing behind, not even a temporary. An entry whose bytes do not inflate to its
// recorded CRC and size fails (a damaged archive is never passed on). Never throws.
ZipEntryCopyResult CopyZipEntry(const std::string& sourceArchive, const std::string& entryName,
                                const std::string& archivePath, std::string& error);
