#include "support/OverlappingZip.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

#include "archive/ZipRecords.h"

namespace {

std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::uint32_t Crc(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

ZipEntryRecord Record(const std::string& name, const std::string& inflated, std::uint64_t compressed,
                      std::uint64_t offset) {
  ZipEntryRecord record;
  record.Name = name;
  SetDosTime(record, 0);
  record.Crc32 = Crc(inflated);
  record.UncompressedBytes = inflated.size();
  record.CompressedBytes = compressed;
  record.LocalHeaderOffset = offset;
  return record;
}

std::string Finish(const std::string& entriesBytes, const std::vector<ZipEntryRecord>& records) {
  std::string central;
  for (const ZipEntryRecord& record : records) central += Text(ZipCentralHeader(record, false));
  return entriesBytes + central + Text(ZipEndRecords(records.size(), entriesBytes.size(), central.size(), false));
}

}  // namespace

std::string RawDeflate(const std::string& body) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, body.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string SharedBodyZip(const std::vector<std::string>& names, const std::string& body) {
  const std::string packed = RawDeflate(body);
  std::vector<ZipEntryRecord> records;
  for (const std::string& name : names) records.push_back(Record(name, body, packed.size(), 0));
  return Finish(Text(ZipLocalHeader(records.front())) + packed, records);
}

std::string QuotedOverlapZip(const std::vector<std::string>& names, const std::string& body) {
  // Built from the last entry back, each one quoting everything after its block header.
  const std::string packed = RawDeflate(body);
  std::string tail = Text(ZipLocalHeader(Record(names.back(), body, packed.size(), 0))) + packed;
  std::vector<std::string> quoted{tail};
  for (std::size_t k = names.size() - 1; k-- > 0;) {
    if (tail.size() > 0xFFFF) throw std::runtime_error("one stored block holds at most 65535 bytes");
    const auto length = static_cast<std::uint16_t>(tail.size());
    const std::string block = std::string{'\x01', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                                          static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
    tail = Text(ZipLocalHeader(Record(names[k], tail, block.size() + tail.size(), 0))) + block + tail;
    quoted.insert(quoted.begin(), tail);
  }
  // Entry k starts where its quoted bytes start in the whole; the last one holds body.
  std::vector<ZipEntryRecord> records;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::uint64_t offset = tail.size() - quoted[k].size();
    const bool last = k + 1 == names.size();
    const std::string inflated = last ? body : quoted[k + 1];
    const std::uint64_t compressed = last ? packed.size() : 5 + quoted[k + 1].size();
    records.push_back(Record(names[k], inflated, compressed, offset));
  }
  return Finish(tail, records);
}
