/*
 * Reads a ZIP file's own records to find where each entry's bytes lie, refusing with one thrown
 * line anything inconsistent. LayoutFile does every read through pread, each checked against the
 * size fstat gave when it was opened. ReadEnd finds the classic end record, and the ZIP64 end
 * record when a field holds its marker, and returns the central directory's bounds. ReadZipLayout
 * then walks the central records one by one, using ApplyZip64Extra for the wide values and reading
 * each local header to find where the data ends. Finally it refuses any two entries whose spans
 * overlap.
 */
#include "archive/ZipLayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "archive/ZipRecords.h"
#include "common/UniqueFd.h"

namespace {

// Fixed lengths of the local header, central header, classic end, ZIP64 end and ZIP64 locator
// records; with a comment of at most 0xFFFF bytes, the end record starts within the file's last 22
// + 65535 bytes.
constexpr std::size_t kLocalBytes = 30;
constexpr std::size_t kCentralBytes = 46;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kEnd64Bytes = 56;
constexpr std::size_t kLocator64Bytes = 20;
constexpr std::size_t kLayoutMaxComment = 0xFFFF;

// One line for every refusal, naming the archive.
[[noreturn]] void LayoutRefused(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " (" + path + ")");
}

// Little-endian decoding; each reader takes exactly 2, 4 or 8 bytes from p.
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) { return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16; }
std::uint64_t U64(const unsigned char* p) { return static_cast<std::uint64_t>(U32(p)) | static_cast<std::uint64_t>(U32(p + 4)) << 32; }

class LayoutFile {
 public:
  // Only a regular file is accepted, and its size is taken once here: every later read is bounded
  // by it.
  explicit LayoutFile(const std::string& path) : FPath(path), FFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat data {};
    if (!FFd || ::fstat(FFd.Get(), &data) != 0)
      LayoutRefused("Não foi possível ler o arquivo zip: " + std::system_category().message(errno), path);
    if (!S_ISREG(data.st_mode)) LayoutRefused("Arquivo zip não é um arquivo comum", path);
    FSize = static_cast<std::uint64_t>(data.st_size);
  }

  std::uint64_t Size() const { return FSize; }

  // Exactly size bytes at offset, which must lie inside the file.
  void Read(std::uint64_t offset, void* buffer, std::size_t size) const {
    // Written as size > FSize - offset, so offset + size cannot overflow; for example, offset 100
    // and size 50 in a 120-byte file give 50 > 20 and are refused.
    if (offset > FSize || size > FSize - offset) LayoutRefused("Arquivo zip truncado", FPath);
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
      const ssize_t n = ::pread(FFd.Get(), out, size, static_cast<off_t>(offset));
      // An interrupted read is retried; a zero return means the file ended before the expected
      // bytes and is refused like an error.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) LayoutRefused("Não foi possível ler o arquivo zip", FPath);
      out += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
  }

 private:
  std::string FPath;
  UniqueFd FFd;
  std::uint64_t FSize = 0;
};

// The directory's entry count and byte bounds as the end records state them, before any of them is
// trusted.
struct CentralDirectory {
  std::uint64_t Entries = 0;
  std::uint64_t Offset = 0;
  std::uint64_t Size = 0;
  std::uint64_t End = 0;  // where the records after it (ZIP64 end or classic end) begin
};

// The end record is the last one whose comment reaches exactly the end of the file, as
// writers leave it; archives with bytes after it are refused rather than guessed at.
CentralDirectory ReadEnd(const LayoutFile& file, const std::string& path) {
  const std::uint64_t size = file.Size();
  if (size < kEndBytes) LayoutRefused("Arquivo zip sem o registro final do diretório central", path);
  // Small files are read whole; larger ones only as far back as the furthest point where an end
  // record with a full-length comment could start.
  const std::size_t tailBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndBytes + kLayoutMaxComment));
  std::vector<unsigned char> tail(tailBytes);
  const std::uint64_t tailStart = size - tailBytes;
  file.Read(tailStart, tail.data(), tail.size());

  // The scan runs backwards from the last position that can hold the 22 fixed bytes, down to 0. A
  // match also needs its comment length to reach the tail's end exactly: a record at tailBytes -
  // 27 with comment length 5 qualifies, since 27 = 22 + 5.
  std::size_t at = tailBytes - kEndBytes + 1;
  bool found = false;
  while (at-- > 0) {
    const unsigned char* record = tail.data() + at;
    if (U32(record) == kEndSignature && at + kEndBytes + U16(record + 20) == tailBytes) {
      found = true;
      break;
    }
  }
  if (!found) LayoutRefused("Arquivo zip sem o registro final do diretório central", path);
  const unsigned char* end = tail.data() + at;
  const std::uint64_t endOffset = tailStart + at;
  // Both disk numbers must be 0, and the entries on this disk must equal the total.
  if (U16(end + 4) != 0 || U16(end + 6) != 0 || U16(end + 8) != U16(end + 10))
    LayoutRefused("Arquivo zip dividido em volumes não é aceito", path);

  // Fields in the order Entries (total count at +10), Offset (+16), Size (+12), each read from its
  // own place in the record.
  CentralDirectory directory{U16(end + 10), U32(end + 16), U32(end + 12), endOffset};
  const bool zip64 = directory.Entries == 0xFFFF || directory.Offset == 0xFFFFFFFF || directory.Size == 0xFFFFFFFF;
  if (zip64) {
    // The locator must sit directly before the classic end record.
    if (endOffset < kLocator64Bytes) LayoutRefused("Arquivo zip64 sem o localizador do registro final", path);
    unsigned char locator[kLocator64Bytes];
    file.Read(endOffset - kLocator64Bytes, locator, sizeof locator);
    if (U32(locator) != kZip64LocatorSignature) LayoutRefused("Arquivo zip64 sem o localizador do registro final", path);
    // The ZIP64 end record's disk must be 0, and the total disk count must be 1.
    if (U32(locator + 4) != 0 || U32(locator + 16) != 1)
      LayoutRefused("Arquivo zip dividido em volumes não é aceito", path);
    const std::uint64_t end64Offset = U64(locator + 8);
    // The 56-byte ZIP64 end record must fit wholly before the locator; the subtractions are
    // ordered so they cannot wrap.
    if (end64Offset > endOffset - kLocator64Bytes || endOffset - kLocator64Bytes - end64Offset < kEnd64Bytes)
      LayoutRefused("Registro final zip64 fora do arquivo zip", path);
    unsigned char end64[kEnd64Bytes];
    file.Read(end64Offset, end64, sizeof end64);
    if (U32(end64) != kZip64EndSignature) LayoutRefused("Registro final zip64 ilegível no arquivo zip", path);
    if (U32(end64 + 16) != 0 || U32(end64 + 20) != 0 || U64(end64 + 24) != U64(end64 + 32))
      LayoutRefused("Arquivo zip dividido em volumes não é aceito", path);
    // End becomes the ZIP64 end record's offset, so the central directory must finish before that
    // record rather than before the classic one.
    directory = {U64(end64 + 32), U64(end64 + 48), U64(end64 + 40), end64Offset};
  }
  // Same overflow-free form as in Read: the directory must lie wholly before End.
  if (directory.Offset > directory.End || directory.Size > directory.End - directory.Offset)
    LayoutRefused("Diretório central fora do arquivo zip", path);
  // Every central record takes at least its 46 fixed bytes: a count beyond that is a lie.
  if (directory.Entries > directory.Size / kCentralBytes)
    LayoutRefused("Diretório central do arquivo zip menor que suas entradas", path);
  return directory;
}

// The ZIP64 extra field's values replace the classic fields holding the marker, in the
// order uncompressed size, compressed size, local header offset.
void ApplyZip64Extra(const std::vector<unsigned char>& extra, bool needUncompressed, bool needCompressed,
                     bool needOffset, std::uint64_t& compressed, std::uint64_t& offset, const std::string& path) {
  // Extra blocks are a 2-byte id and a 2-byte length; a block whose length runs past the field
  // ends the walk.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t id = U16(&extra[at]);
    const std::size_t length = U16(&extra[at + 2]);
    if (at + 4 + length > extra.size()) break;
    if (id == kZip64ExtraTag) {
      const unsigned char* field = &extra[at + 4];
      std::size_t left = length;
      auto next = [&]() {
        if (left < 8) LayoutRefused("Campo zip64 incompleto no arquivo zip", path);
        const std::uint64_t value = U64(field);
        field += 8;
        left -= 8;
        return value;
      };
      // The uncompressed size is read only to step past it, because it comes before the other two
      // values.
      if (needUncompressed) next();
      if (needCompressed) compressed = next();
      if (needOffset) offset = next();
      return;
    }
    at += 4 + length;
  }
  // A missing ZIP64 field is refused only when a value this code uses depends on it.
  if (needCompressed || needOffset) LayoutRefused("Campo zip64 ausente no arquivo zip", path);
}

}  // namespace

std::vector<ZipLayoutEntry> ReadZipLayout(const std::string& path, std::uint64_t maxEntries) {
  const LayoutFile file(path);
  const CentralDirectory directory = ReadEnd(file, path);
  // Checked right after the end records, before reserve sizes the vector by this count.
  if (maxEntries != 0 && directory.Entries > maxEntries)
    LayoutRefused("Arquivo zip com " + std::to_string(directory.Entries) + " entradas excede o limite de " +
                      std::to_string(maxEntries),
                  path);

  std::vector<ZipLayoutEntry> entries;
  // The count is at most Size / 46 and the directory lies inside the file, so this reserve is
  // bounded by the file's size.
  entries.reserve(static_cast<std::size_t>(directory.Entries));
  const std::uint64_t directoryEnd = directory.Offset + directory.Size;
  std::uint64_t at = directory.Offset;
  std::vector<unsigned char> extra;
  for (std::uint64_t i = 0; i < directory.Entries; ++i) {
    unsigned char record[kCentralBytes];
    // Each record's fixed part and its full length are checked against what remains of the
    // directory before reading.
    if (directoryEnd - at < kCentralBytes) LayoutRefused("Diretório central do arquivo zip truncado", path);
    file.Read(at, record, sizeof record);
    if (U32(record) != kCentralHeaderSignature) LayoutRefused("Entrada ilegível no diretório central do arquivo zip", path);
    const std::uint64_t nameBytes = U16(record + 28);
    const std::uint64_t extraBytes = U16(record + 30);
    const std::uint64_t commentBytes = U16(record + 32);
    const std::uint64_t recordBytes = kCentralBytes + nameBytes + extraBytes + commentBytes;
    if (directoryEnd - at < recordBytes) LayoutRefused("Diretório central do arquivo zip truncado", path);

    ZipLayoutEntry entry;
    entry.Crc32 = U32(record + 16);
    entry.CompressedBytes = U32(record + 20);
    entry.LocalHeaderOffset = U32(record + 42);
    // The uncompressed size is not kept, but its marker decides whether the ZIP64 field starts
    // with a value to skip.
    const bool needUncompressed = U32(record + 24) == 0xFFFFFFFF;
    const bool needCompressed = entry.CompressedBytes == 0xFFFFFFFF;
    const bool needOffset = entry.LocalHeaderOffset == 0xFFFFFFFF;
    if (needUncompressed || needCompressed || needOffset) {
      extra.resize(static_cast<std::size_t>(extraBytes));
      file.Read(at + kCentralBytes + nameBytes, extra.data(), extra.size());
      ApplyZip64Extra(extra, needUncompressed, needCompressed, needOffset, entry.CompressedBytes,
                      entry.LocalHeaderOffset, path);
    }
    at += recordBytes;

    // The data sits after the local header, whose name and extra field may differ in
    // length from the central ones: its own lengths count.
    unsigned char local[kLocalBytes];
    // The local header must lie wholly before the central directory.
    if (entry.LocalHeaderOffset > directory.Offset || directory.Offset - entry.LocalHeaderOffset < kLocalBytes)
      LayoutRefused("Entrada fora dos limites do arquivo zip (entrada " + std::to_string(i + 1) + ")", path);
    file.Read(entry.LocalHeaderOffset, local, sizeof local);
    if (U32(local) != kLocalHeaderSignature)
      LayoutRefused("Cabeçalho local ilegível no arquivo zip (entrada " + std::to_string(i + 1) + ")", path);
    // Name length at +26, extra length at +28: a header at 0 with an 8-byte name and no extra
    // field puts the data at 38.
    const std::uint64_t dataStart = entry.LocalHeaderOffset + kLocalBytes + U16(local + 26) + U16(local + 28);
    if (dataStart > directory.Offset || entry.CompressedBytes > directory.Offset - dataStart)
      LayoutRefused("Entrada fora dos limites do arquivo zip (entrada " + std::to_string(i + 1) + ")", path);
    entry.DataEnd = dataStart + entry.CompressedBytes;
    entries.push_back(entry);
  }

  // Sorted by where they start, each must end before the next begins.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Once sorted by start, it is enough to compare neighbours. Two entries at the same offset are
  // refused too, since DataEnd is at least offset + 30.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].LocalHeaderOffset < entries[b].LocalHeaderOffset;
  });
  for (std::size_t k = 1; k < order.size(); ++k) {
    const ZipLayoutEntry& before = entries[order[k - 1]];
    if (entries[order[k]].LocalHeaderOffset < before.DataEnd)
      LayoutRefused("Entradas sobrepostas no arquivo zip (entradas " + std::to_string(std::min(order[k - 1], order[k]) + 1) +
                        " e " + std::to_string(std::max(order[k - 1], order[k]) + 1) + ")",
                    path);
  }
  return entries;
}
