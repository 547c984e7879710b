/*
 * Checks Base64Encode against the RFC 4648 vectors and the streaming Base64Encoder against the
 * one-shot result for several piece sizes. Finish leaves the encoder empty for reuse. Base64Decode
 * must return the original bytes, skip CR LF inside the text and refuse text that is not Base64.
 */
#include "common/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64Test, EncodesTheVectorsOfRfc4648) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) EXPECT_EQ(Base64Encode(plain), encoded) << plain;
  // The last two letters of the alphabet and bytes above 127.
  EXPECT_EQ(Base64Encode(std::string("\xfb\xff\xbf\x00", 4)), "+/+/AA==");
}

TEST(Base64Test, PiecesOfAnySizeGiveTheSameTextAsTheWhole) {
  std::string data;
  // The char conversion wraps the values, so the data includes bytes above 127.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + i / 3);
  const std::string whole = Base64Encode(data);
  // Pieces of 1, 2, 4 and 5 bytes do not line up with 3-byte groups, so the encoder must carry
  // leftover bytes across Add calls. 999 leaves a one-byte last piece.
  for (std::size_t piece : {1u, 2u, 4u, 5u, 999u}) {
    Base64Encoder encoder;
    for (std::size_t at = 0; at < data.size(); at += piece)
      encoder.Add(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(encoder.Finish(), whole) << piece;
    EXPECT_EQ(encoder.Finish(), "") << "the encoder starts again empty";
  }
}

TEST(Base64Test, DecodingGivesBackTheBytesAndRefusesWhatIsNotBase64) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 11);
  for (std::size_t size : {0u, 1u, 2u, 3u, 4u, 299u}) {
    std::string bytes;
    EXPECT_TRUE(Base64Decode(Base64Encode(data.substr(0, size)), bytes)) << size;
    EXPECT_EQ(bytes, data.substr(0, size)) << size;
  }
  std::string bytes;
  EXPECT_TRUE(Base64Decode("aGVs\r\nbG8=", bytes)) << "line breaks inside are allowed";
  EXPECT_EQ(bytes, "hello");
  // The refused texts hold a character outside the alphabet, a "=" before the end, and lengths of
  // 1 and 5, which no whole group can give.
  for (const char* bad : {"aGVsbG8*", "aGV=sbG8", "a", "aGVsb"}) EXPECT_FALSE(Base64Decode(bad, bytes)) << bad;
}

}  // namespace
