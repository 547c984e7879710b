#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the entries of a ZIP archive lie, read from its own records (APPNOTE 6.3) before
// libzip builds its index: an extraction refuses an archive whose entry count is beyond
// its limit, since libzip keeps every central directory entry in memory, and one whose
// entries share bytes (a "zip bomb" of entries that inflate one body many times over).
//
// Reading is bounded and flat: the end record is looked for in the file's last 64 KiB,
// the central directory is walked one record at a time, and one local header is read
// per entry; nothing recurses and nothing is kept but a few numbers an entry.

struct ZipLayoutEntry {
  std::uint64_t LocalHeaderOffset = 0;
  // One past the entry's last compressed byte (a data descriptor after it not counted).
  std::uint64_t DataEnd = 0;
  std::uint64_t CompressedBytes = 0;
  std::uint32_t Crc32 = 0;
};

// The entries in central directory order, the order libzip indexes them. Throws
// std::runtime_error naming the archive when it cannot be read, is not a single-volume
// ZIP archive whose end record ends the file, holds more than maxEntries entries (0: no
// limit), has an entry outside the bytes before its central directory, or two entries
// whose headers and data overlap.
std::vector<ZipLayoutEntry> ReadZipLayout(const std::string& path, std::uint64_t maxEntries);
