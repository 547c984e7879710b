#include "common/Gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// The gzip file of the text, made with zlib's own writer.
std::string Gzip(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(GzipTest, TheContentComesBackAndCutShortForeignOversizedOrTrailedDataIsRefused) {
  const std::string text = std::string(100000, 'a') + "<resNFe>fim</resNFe>";
  const std::string gzip = Gzip(text);
  std::string content;
  ASSERT_TRUE(Gunzip(gzip, content, text.size()));
  EXPECT_EQ(content, text);

  struct Case {
    const char* Name;
    std::string Data;
    std::size_t Limit;
  };
  const Case cases[] = {
      {"cut short", gzip.substr(0, gzip.size() - 6), text.size()},
      {"not gzip", text, text.size()},
      {"bigger than the limit", gzip, text.size() - 1},
      {"empty", "", text.size()},
      // One member is all a document is: what follows it would be read by one reader and
      // not by another, so it is refused, however much room the limit leaves.
      {"a second member", gzip + Gzip("<resNFe>outro</resNFe>"), 2 * text.size()},
      {"the same member twice", gzip + gzip, 2 * text.size()},
      {"trailing bytes", gzip + "lixo", 2 * text.size()},
      {"a trailing zero byte", gzip + std::string(1, '\0'), 2 * text.size()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Gunzip(c.Data, content, c.Limit)) << c.Name;
    EXPECT_TRUE(content.empty()) << c.Name;
  }
}

}  // namespace
