#include "common/Gzip.h"

#include <zlib.h>

#include <limits>

bool Gunzip(std::string_view gzip, std::string& content, std::size_t limit) {
  content.clear();
  // zlib counts its input in an unsigned int.
  if (gzip.size() > std::numeric_limits<uInt>::max()) return false;
  z_stream z{};
  // 16 + 15: a gzip wrapper around a window of up to 32 KiB.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  z.avail_in = static_cast<uInt>(gzip.size());
  char buffer[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) break;
    const std::size_t produced = sizeof buffer - z.avail_out;
    if (content.size() + produced > limit) {
      result = Z_MEM_ERROR;
      break;
    }
    content.append(buffer, produced);
    // No progress with input left means the data is cut short.
    if (result == Z_OK && produced == 0 && z.avail_in == 0) {
      result = Z_BUF_ERROR;
      break;
    }
  }
  // The first member ends the stream; whatever follows it is refused.
  if (result == Z_STREAM_END && z.avail_in != 0) result = Z_DATA_ERROR;
  inflateEnd(&z);
  if (result != Z_STREAM_END) content.clear();
  return result == Z_STREAM_END;
}
