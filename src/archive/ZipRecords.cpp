#include "archive/ZipRecords.h"

#include <sys/stat.h>

namespace {

constexpr std::uint16_t kVersionDeflate = 20;  // 2.0: Deflate
constexpr std::uint16_t kVersionZip64 = 45;    // 4.5: ZIP64 extensions
constexpr std::uint16_t kMadeByUnix = 3 << 8;  // so readers take the mode from the external attributes
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kFlagUtf8Name = 1 << 11;
constexpr std::uint16_t kEntryCountMarker = 0xFFFF;

// Archives hold dumps readable by their owner only, and extract the same way.
constexpr std::uint32_t kExternalAttributes = static_cast<std::uint32_t>(S_IFREG | S_IRUSR | S_IWUSR) << 16;

class Bytes {
 public:
  Bytes& U16(std::uint64_t value) { return Little(value, 2); }
  Bytes& U32(std::uint64_t value) { return Little(value, 4); }
  Bytes& U64(std::uint64_t value) { return Little(value, 8); }
  Bytes& Text(const std::string& text) {
    FData.insert(FData.end(), text.begin(), text.end());
    return *this;
  }
  std::vector<unsigned char> Take() { return std::move(FData); }

 private:
  Bytes& Little(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) FData.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return *this;
  }
  std::vector<unsigned char> FData;
};

// Bytes of the UTF-8 sequence that a byte opens; 0 when it cannot open one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// Readers decode names without the flag in the DOS code page, which would turn "Terça"
// into something else; names that are not valid UTF-8 are left unflagged for the same
// reason the other way round.
bool IsNonAsciiUtf8(const std::string& text) {
  bool nonAscii = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    nonAscii = nonAscii || length > 1;
    i += length;
  }
  return nonAscii;
}

std::uint16_t Flags(const ZipEntryRecord& entry) { return IsNonAsciiUtf8(entry.Name) ? kFlagUtf8Name : 0; }

bool NeedsZip64(std::uint64_t value) { return value >= kZip64Marker; }

}  // namespace

void SetDosTime(ZipEntryRecord& entry, std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80) {
    entry.DosTime = 0;
    entry.DosDate = (1 << 5) | 1;
    return;
  }
  entry.DosTime = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  entry.DosDate = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

std::vector<unsigned char> ZipLocalHeader(const ZipEntryRecord& entry) {
  Bytes header;
  header.U32(kLocalHeaderSignature)
      .U16(entry.LocalZip64 ? kVersionZip64 : kVersionDeflate)
      .U16(Flags(entry))
      .U16(kMethodDeflate)
      .U16(entry.DosTime)
      .U16(entry.DosDate)
      .U32(entry.Crc32);
  if (entry.LocalZip64) {
    // A local ZIP64 field holds both sizes, always.
    header.U32(kZip64Marker).U32(kZip64Marker).U16(entry.Name.size()).U16(4 + 16).Text(entry.Name);
    header.U16(kZip64ExtraTag).U16(16).U64(entry.UncompressedBytes).U64(entry.CompressedBytes);
  } else {
    header.U32(entry.CompressedBytes).U32(entry.UncompressedBytes).U16(entry.Name.size()).U16(0).Text(entry.Name);
  }
  return header.Take();
}

bool FitsLocalHeader(const ZipEntryRecord& entry) {
  return entry.LocalZip64 || (!NeedsZip64(entry.UncompressedBytes) && !NeedsZip64(entry.CompressedBytes));
}

std::vector<unsigned char> ZipCentralHeader(const ZipEntryRecord& entry, bool forceZip64) {
  const bool wideUncompressed = forceZip64 || NeedsZip64(entry.UncompressedBytes);
  const bool wideCompressed = forceZip64 || NeedsZip64(entry.CompressedBytes);
  const bool wideOffset = forceZip64 || NeedsZip64(entry.LocalHeaderOffset);
  // The ZIP64 field holds only the values whose classic field carries the marker, in
  // this order.
  Bytes extra;
  if (wideUncompressed) extra.U64(entry.UncompressedBytes);
  if (wideCompressed) extra.U64(entry.CompressedBytes);
  if (wideOffset) extra.U64(entry.LocalHeaderOffset);
  const std::vector<unsigned char> wide = extra.Take();
  const bool zip64 = !wide.empty() || entry.LocalZip64;
  const std::uint16_t version = zip64 ? kVersionZip64 : kVersionDeflate;

  Bytes header;
  header.U32(kCentralHeaderSignature)
      .U16(kMadeByUnix | kVersionZip64)
      .U16(version)
      .U16(Flags(entry))
      .U16(kMethodDeflate)
      .U16(entry.DosTime)
      .U16(entry.DosDate)
      .U32(entry.Crc32)
      .U32(wideCompressed ? kZip64Marker : entry.CompressedBytes)
      .U32(wideUncompressed ? kZip64Marker : entry.UncompressedBytes)
      .U16(entry.Name.size())
      .U16(wide.empty() ? 0 : 4 + wide.size())
      .U16(0)  // comment length
      .U16(0)  // disk number
      .U16(0)  // internal attributes
      .U32(kExternalAttributes)
      .U32(wideOffset ? kZip64Marker : entry.LocalHeaderOffset)
      .Text(entry.Name);
  std::vector<unsigned char> bytes = header.Take();
  if (!wide.empty()) {
    std::vector<unsigned char> field = Bytes().U16(kZip64ExtraTag).U16(wide.size()).Take();
    bytes.insert(bytes.end(), field.begin(), field.end());
    bytes.insert(bytes.end(), wide.begin(), wide.end());
  }
  return bytes;
}

std::vector<unsigned char> ZipEndRecords(std::uint64_t entryCount, std::uint64_t centralOffset,
                                         std::uint64_t centralSize, bool forceZip64) {
  const bool zip64 =
      forceZip64 || entryCount >= kEntryCountMarker || NeedsZip64(centralOffset) || NeedsZip64(centralSize);
  Bytes end;
  if (zip64) {
    const std::uint64_t zip64EndOffset = centralOffset + centralSize;
    end.U32(kZip64EndSignature)
        .U64(44)  // the size of the rest of this record
        .U16(kMadeByUnix | kVersionZip64)
        .U16(kVersionZip64)
        .U32(0)  // this disk
        .U32(0)  // the disk where the central directory starts
        .U64(entryCount)
        .U64(entryCount)
        .U64(centralSize)
        .U64(centralOffset);
    end.U32(kZip64LocatorSignature).U32(0).U64(zip64EndOffset).U32(1);
  }
  const bool wideCount = zip64 && (forceZip64 || entryCount >= kEntryCountMarker);
  end.U32(kEndSignature)
      .U16(0)
      .U16(0)
      .U16(wideCount ? kEntryCountMarker : entryCount)
      .U16(wideCount ? kEntryCountMarker : entryCount)
      .U32(zip64 && (forceZip64 || NeedsZip64(centralSize)) ? kZip64Marker : centralSize)
      .U32(zip64 && (forceZip64 || NeedsZip64(centralOffset)) ? kZip64Marker : centralOffset)
      .U16(0);  // comment length
  return end.Take();
}
