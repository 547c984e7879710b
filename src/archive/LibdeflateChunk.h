#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One worker's compressor of independent chunks with libdeflate, each a piece of one
// larger raw deflate stream. libdeflate compresses whole buffers only, about three times
// as fast as zlib at the same level and to about the same size, but every buffer it
// compresses is a complete stream: its last block carries the final flag and its last
// byte is padded. A piece that others follow therefore has that flag cleared and an empty
// stored block appended, which ends it on a byte boundary, as a zlib sync flush would.
// The last block's position is not reported by libdeflate, so the piece is inflated once
// (zlib, block by block) to find it; that pass also proves the piece well formed.
//
// Pieces use no dictionary: a chunk cannot refer back into the chunk before it.
class LibdeflateChunk {
 public:
  // level: 1..12 as libdeflate counts (6 matches zlib's default).
  explicit LibdeflateChunk(int level);
  ~LibdeflateChunk();
  LibdeflateChunk(const LibdeflateChunk&) = delete;
  LibdeflateChunk& operator=(const LibdeflateChunk&) = delete;

  // False when the compressor or the inflater could not be made.
  bool Ready() const;

  // Compresses data into output (grown as needed), setting outputBytes. last: the piece
  // ends the stream; otherwise it ends byte-aligned and not final. Returns an empty
  // string, or what failed.
  std::string Compress(const unsigned char* data, std::size_t size, bool last, std::vector<unsigned char>& output,
                       std::size_t& outputBytes);

  // The CRC-32 of data as ZIP stores it (libdeflate's, faster than zlib's).
  static unsigned Crc32(const unsigned char* data, std::size_t size);

 private:
  struct State;
  std::string MakeJoinable(std::vector<unsigned char>& output, std::size_t& outputBytes);

  std::unique_ptr<State> FState;
};
