#include "common/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8TextTest, LengthCountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("abc"), 3u);
  EXPECT_EQ(Utf8Length("Conceição"), 9u);
  EXPECT_EQ(Utf8Length("€ 😀"), 3u);
  // Malformed bytes count one each instead of swallowing what follows.
  EXPECT_EQ(Utf8Length("a\xC3"), 2u);
  EXPECT_EQ(Utf8Length("\xC3x\xE2\x82"), 4u);
  EXPECT_EQ(Utf8Length("\xFF\x80"), 2u);
}

struct CaseMapping {
  const char* lower;
  const char* upper;
};

TEST(Utf8TextTest, MapsAsciiAndPortugueseLettersBothWays) {
  const CaseMapping cases[] = {
      {"joão da silva", "JOÃO DA SILVA"},
      {"ação, pé, avó, âmbar, ênfase, índio, ônibus, útil, à", "AÇÃO, PÉ, AVÓ, ÂMBAR, ÊNFASE, ÍNDIO, ÔNIBUS, ÚTIL, À"},
      {"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
      {"123 _-.;", "123 _-.;"},
  };
  for (const CaseMapping& c : cases) {
    EXPECT_EQ(LowerCase(c.upper), c.lower);
    EXPECT_EQ(UpperCase(c.lower), c.upper);
  }
}

TEST(Utf8TextTest, LeavesOtherCharactersAlone) {
  // × and ÷ share the Latin-1 block with the letters but have no case; ß and ÿ have no
  // upper case in that block; € is outside it.
  EXPECT_EQ(UpperCase("a×b÷c ß ÿ €"), "A×B÷C ß ÿ €");
  EXPECT_EQ(LowerCase("A×B÷C Ÿ €"), "a×b÷c Ÿ €");
  EXPECT_EQ(UpperCase("a\xC3"), "A\xC3");
}

}  // namespace
