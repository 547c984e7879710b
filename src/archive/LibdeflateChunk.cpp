#include "archive/LibdeflateChunk.h"

#include <libdeflate.h>
#include <zlib.h>

namespace {

// The empty stored block that ends a piece on a byte boundary: its header (3 bits), the
// padding to the byte, then LEN 0 and NLEN 0xFFFF.
constexpr unsigned char kEmptyStoredLengths[] = {0x00, 0x00, 0xFF, 0xFF};
constexpr std::size_t kJoinBytes = 1 + sizeof kEmptyStoredLengths;

// What inflate writes while it walks a piece is thrown away.
constexpr std::size_t kScratchBytes = 256 * 1024;

}  // namespace

struct LibdeflateChunk::State {
  libdeflate_compressor* Compressor = nullptr;
  z_stream Inflater{};
  bool InflaterReady = false;
  std::vector<unsigned char> Scratch = std::vector<unsigned char>(kScratchBytes);
};

LibdeflateChunk::LibdeflateChunk(int level) : FState(std::make_unique<State>()) {
  FState->Compressor = libdeflate_alloc_compressor(level);
  FState->InflaterReady = inflateInit2(&FState->Inflater, -15) == Z_OK;
}

LibdeflateChunk::~LibdeflateChunk() {
  if (FState->Compressor) libdeflate_free_compressor(FState->Compressor);
  if (FState->InflaterReady) inflateEnd(&FState->Inflater);
}

bool LibdeflateChunk::Ready() const { return FState->Compressor != nullptr && FState->InflaterReady; }

unsigned LibdeflateChunk::Crc32(const unsigned char* data, std::size_t size) { return libdeflate_crc32(0, data, size); }

std::string LibdeflateChunk::Compress(const unsigned char* data, std::size_t size, bool last,
                                      std::vector<unsigned char>& output, std::size_t& outputBytes) {
  const std::size_t bound = libdeflate_deflate_compress_bound(FState->Compressor, size) + kJoinBytes;
  if (output.size() < bound) output.resize(bound);
  outputBytes = libdeflate_deflate_compress(FState->Compressor, data, size, output.data(), output.size());
  if (outputBytes == 0) return "libdeflate_deflate_compress failed";
  return last ? std::string() : MakeJoinable(output, outputBytes);
}

// Inflating block by block (Z_BLOCK) stops after each block's end code, where data_type
// holds the bits of the last byte taken that are not yet read (+64 once the final block
// has begun, +128 at a block boundary). The last boundary before the final block is
// where that block's header starts; its first bit is the final flag.
std::string LibdeflateChunk::MakeJoinable(std::vector<unsigned char>& output, std::size_t& outputBytes) {
  z_stream& z = FState->Inflater;
  if (inflateReset(&z) != Z_OK) return "inflateReset failed";
  z.next_in = output.data();
  z.avail_in = static_cast<uInt>(outputBytes);
  std::size_t finalBlockBit = 0, endBit = 0;
  for (;;) {
    z.next_out = FState->Scratch.data();
    z.avail_out = static_cast<uInt>(FState->Scratch.size());
    const int status = inflate(&z, Z_BLOCK);
    if (status == Z_STREAM_END) break;
    if (status != Z_OK) return "libdeflate's piece does not inflate";
    if (z.data_type & 128) {
      const std::size_t bit = (outputBytes - z.avail_in) * 8 - static_cast<std::size_t>(z.data_type & 7);
      // After the final block's end code inflate stops once more, before it drops the
      // padding: that is where the piece's bits end.
      (z.data_type & 64 ? endBit : finalBlockBit) = bit;
    }
  }
  const std::size_t byte = finalBlockBit / 8;
  const unsigned char flag = static_cast<unsigned char>(1u << (finalBlockBit % 8));
  if (z.avail_in != 0 || byte >= outputBytes || (output[byte] & flag) == 0 || endBit > outputBytes * 8 ||
      outputBytes * 8 - endBit > 7)
    return "libdeflate's piece does not end as expected";
  const std::size_t padding = outputBytes * 8 - endBit;
  output[byte] &= static_cast<unsigned char>(~flag);
  // The stored block's 3 header bits fit in the padding, or spill into one more byte.
  if (padding < 3) output[outputBytes++] = 0;
  for (const unsigned char b : kEmptyStoredLengths) output[outputBytes++] = b;
  return {};
}
