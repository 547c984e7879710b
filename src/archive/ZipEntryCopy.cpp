/*
 * Copies one Deflate entry into a new single-entry archive without recompressing it. Copy checks
 * the entry through libzip, writes a local header to a ZipOutputFile, then streams the entry's
 * stored bytes, read with ZIP_FL_COMPRESSED, through InflateCheck and on into the output. Only
 * when the bytes inflate to the recorded CRC and size are the central header and end records
 * written and the output committed. CopyZipEntry turns exceptions into a Failed result.
 */
#include "archive/ZipEntryCopy.h"

#include <zip.h>
#include <zlib.h>

#include <exception>
#include <memory>
#include <vector>

#include "archive/LibzipHandles.h"
#include "archive/ZipOutputFile.h"
#include "archive/ZipRecords.h"

namespace {

// Inflates the raw Deflate bytes as they pass, for the CRC and the size they stand for.
class InflateCheck {
 public:
  // Negative window bits select raw Deflate with no zlib header, as ZIP stores it; if init fails
  // FOk is false, Feed does nothing and Matches stays false.
  InflateCheck() : FOk(inflateInit2(&FStream, -MAX_WBITS) == Z_OK) {}
  ~InflateCheck() { inflateEnd(&FStream); }
  InflateCheck(const InflateCheck&) = delete;
  InflateCheck& operator=(const InflateCheck&) = delete;

  // Inflates each piece only for its CRC and length; the output buffer is reused and its contents
  // thrown away. Input after the stream's end is left unread.
  bool Feed(const unsigned char* data, std::size_t size) {
    FStream.next_in = const_cast<unsigned char*>(data);
    FStream.avail_in = static_cast<uInt>(size);
    while (FOk && FStream.avail_in > 0 && !FEnded) {
      FStream.next_out = FOut.data();
      FStream.avail_out = static_cast<uInt>(FOut.size());
      const int status = inflate(&FStream, Z_NO_FLUSH);
      // Any other status, such as Z_DATA_ERROR on damaged bytes, ends checking for good.
      if (status != Z_OK && status != Z_STREAM_END) FOk = false;
      const std::size_t produced = FOut.size() - FStream.avail_out;
      FCrc = crc32_z(FCrc, FOut.data(), produced);
      FBytes += produced;
      FEnded = status == Z_STREAM_END;
    }
    return FOk;
  }
  // Needs the stream to have reached its end, so a truncated entry fails even if its bytes so far
  // were sound.
  bool Matches(const zip_stat_t& stat) const { return FOk && FEnded && FCrc == stat.crc && FBytes == stat.size; }

 private:
  z_stream FStream{};
  bool FOk;
  bool FEnded = false;
  std::vector<unsigned char> FOut = std::vector<unsigned char>(std::size_t{1} << 18);
  // crc32_z with a null buffer returns the CRC's starting value.
  uLong FCrc = crc32_z(0, nullptr, 0);
  std::uint64_t FBytes = 0;
};

ZipEntryCopyResult CopyFailed(std::string& error, const std::string& text) {
  error = text;
  return ZipEntryCopyResult::Failed;
}

ZipEntryCopyResult Copy(const std::string& sourceArchive, const std::string& entryName,
                        const std::string& archivePath, std::string& error) {
  const std::string source = entryName + " em " + sourceArchive;
  int code = 0;
  LibzipArchive zip(zip_open(sourceArchive.c_str(), ZIP_RDONLY, &code));
  if (!zip) return CopyFailed(error, "Não foi possível abrir o arquivo zip " + sourceArchive);
  const zip_int64_t index = zip_name_locate(zip.get(), entryName.c_str(), 0);
  if (index < 0) return CopyFailed(error, "Arquivo " + entryName + " não encontrado em " + sourceArchive);
  zip_stat_t stat;
  if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    return CopyFailed(error, "Não foi possível ler " + source);
  // Without all four the headers cannot be written, so the entry is treated as unreadable.
  const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  if ((stat.valid & needed) != needed) return CopyFailed(error, "Não foi possível ler " + source);
  // Returned before the output is opened, so nothing is written; encryption is only checked when
  // libzip reports it.
  if (stat.comp_method != ZIP_CM_DEFLATE || ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE))
    return ZipEntryCopyResult::NotDeflate;
  LibzipEntry input(
      zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED));
  if (!input) return CopyFailed(error, "Não foi possível ler " + source);

  ZipEntryRecord entry;
  entry.Name = entryName;
  SetDosTime(entry, (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : 0);
  entry.Crc32 = stat.crc;
  entry.CompressedBytes = stat.comp_size;
  entry.UncompressedBytes = stat.size;
  // Either size at or above the marker value makes the local header carry ZIP64 sizes.
  entry.LocalZip64 = stat.size >= kZip64Marker || stat.comp_size >= kZip64Marker;

  // Opened only after every check on the source has passed.
  ZipOutputFile out(archivePath);
  if (!out.Open()) return CopyFailed(error, out.Error());
  const std::vector<unsigned char> header = ZipLocalHeader(entry);
  if (!out.Write(header.data(), header.size())) return CopyFailed(error, out.Error());
  InflateCheck check;
  std::vector<unsigned char> block(std::size_t{1} << 20);
  std::uint64_t copied = 0;
  zip_int64_t got;
  while ((got = zip_fread(input.get(), block.data(), block.size())) > 0) {
    const auto size = static_cast<std::size_t>(got);
    // A block that fails to inflate is not written; the check below then reports the entry as
    // damaged.
    if (!check.Feed(block.data(), size)) break;
    if (!out.Write(block.data(), size)) return CopyFailed(error, out.Error());
    copied += size;
  }
  // A read error, a short copy and a CRC or size mismatch all end as damaged data, and Commit is
  // never reached.
  if (got < 0 || copied != stat.comp_size || !check.Matches(stat))
    return CopyFailed(error, "Dados danificados em " + source + ": não conferem com o CRC da entrada");

  // The central directory starts after the local header and the copied data.
  const std::uint64_t centralOffset = out.Offset();
  const std::vector<unsigned char> central = ZipCentralHeader(entry, false);
  if (!out.Write(central.data(), central.size())) return CopyFailed(error, out.Error());
  const std::vector<unsigned char> end = ZipEndRecords(1, centralOffset, central.size(), false);
  // Commit runs only once the end records are written.
  if (!out.Write(end.data(), end.size()) || !out.Commit()) return CopyFailed(error, out.Error());
  return ZipEntryCopyResult::Copied;
}

}  // namespace

ZipEntryCopyResult CopyZipEntry(const std::string& sourceArchive, const std::string& entryName,
                                const std::string& archivePath, std::string& error) {
  // Cleared so that Copied and NotDeflate results leave error empty.
  error.clear();
  try {
    return Copy(sourceArchive, entryName, archivePath, error);
  } catch (const std::exception& e) {
    return CopyFailed(error, "Não foi possível copiar " + entryName + " de " + sourceArchive + ": " + e.what());
  }
}
