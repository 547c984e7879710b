/*
 * Tests the URL helpers: HexToInt's parsing and its zero for bad input, UrlDecode's escapes, and
 * GetURLFilename returning the decoded part after the last delimiter.
 */
#include "common/UrlHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

namespace {

TEST(HexToIntTest, ReadsHexInEitherCaseWithOptionalSuffix) {
  // Hex digits in either case, optionally followed by one H or h, are read. Signs, blanks, an H
  // before the end and values above INT_MAX (80000000 is 2147483648) all give 0.
  const std::pair<const char*, int> cases[] = {
      {"1aH", 26},        {"1AH", 26},      {"1ah", 26},  {"ff", 255}, {"FF", 255}, {"0", 0},
      {"7FFFFFFF", INT_MAX},
      // Not usable: 0.
      {"1G", 0},          {"", 0},          {"H", 0},     {"1H2", 0},  {"-1", 0},   {" 1", 0},
      {"80000000", 0},    {"123456789ABCDEF01", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(HexToInt(text), expected) << text;
}

TEST(UrlDecodeTest, DecodesEscapesAndPlusOnly) {
  // A % with two hex digits decodes and + becomes a blank; a short or invalid escape stays as
  // text, so in %%41 the first % is kept and %41 gives A.
  const std::pair<const char*, const char*> cases[] = {
      {"a%20b", "a b"},        {"a+b", "a b"},          {"%C3%A1gua", "água"}, {"%2b%2B", "++"},
      {"100%", "100%"},        {"%4", "%4"},            {"%zz%41", "%zzA"},    {"%%41", "%A"},
      {"sem escape", "sem escape"}, {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(UrlDecode(text), expected) << text;
}

TEST(GetURLFilenameTest, TakesDecodedPartAfterLastDelimiter) {
  EXPECT_EQ(GetURLFilename("https://host/pasta/Tirsel%20Setup+1.zip"), "Tirsel Setup 1.zip");
  EXPECT_EQ(GetURLFilename("arquivo.zip"), "arquivo.zip");
  // A URL ending in the delimiter gives an empty name.
  EXPECT_EQ(GetURLFilename("https://host/pasta/"), "");
  // A given delimiter replaces the default, and the part after it is still decoded: %41 gives A.
  EXPECT_EQ(GetURLFilename("C:\\a\\b%41.txt", "\\"), "bA.txt");
  EXPECT_EQ(GetURLFilename("a::b::c", "::"), "c");
}

}  // namespace
