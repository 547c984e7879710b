#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The byte layout of the ZIP records this system writes (PKWARE's APPNOTE 6.3): local
// file headers, central directory headers and the end of the central directory, with the
// ZIP64 forms. Entries are always Deflate (method 8) files of a Unix system, mode 0600.

// Sizes and offsets from this value up do not fit a classic field; it is itself the
// marker that sends a reader to the ZIP64 field.
constexpr std::uint64_t kZip64Marker = 0xFFFFFFFF;

// The records' signatures and the ZIP64 extra field's tag.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kZip64ExtraTag = 0x0001;

struct ZipEntryRecord {
  std::string Name;  // as stored: the bare file name
  std::uint16_t DosTime = 0;
  std::uint16_t DosDate = 0;
  std::uint32_t Crc32 = 0;
  std::uint64_t CompressedBytes = 0;
  std::uint64_t UncompressedBytes = 0;
  std::uint64_t LocalHeaderOffset = 0;
  // The local header holds its sizes in a ZIP64 extra field. Fixed when the header is
  // first written, so that rewriting it with the final sizes keeps its length.
  bool LocalZip64 = false;
};

// Sets DosTime and DosDate from a moment, in local time as the DOS fields expect;
// moments before 1980 become 1980-01-01 00:00:00.
void SetDosTime(ZipEntryRecord& entry, std::time_t moment);

// The local header with the entry's current CRC and sizes. Its length depends only on
// the name and LocalZip64.
std::vector<unsigned char> ZipLocalHeader(const ZipEntryRecord& entry);

// False when the sizes no longer fit the local header as first written (no ZIP64 field
// there but a size at or over 4 GiB).
bool FitsLocalHeader(const ZipEntryRecord& entry);

// The central directory header. ZIP64 fields are used for the values that need them,
// or for all three (sizes and offset) when forceZip64 is set.
std::vector<unsigned char> ZipCentralHeader(const ZipEntryRecord& entry, bool forceZip64);

// The end of the archive for a central directory of entryCount headers, centralSize
// bytes long, starting at centralOffset: the ZIP64 end record and its locator when a
// value needs them or forceZip64 is set (then every classic field holds its marker),
// followed by the classic end record with no comment.
std::vector<unsigned char> ZipEndRecords(std::uint64_t entryCount, std::uint64_t centralOffset,
                                         std::uint64_t centralSize, bool forceZip64);
