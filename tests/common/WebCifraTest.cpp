#include "common/WebCifra.h"

#include <gtest/gtest.h>

namespace {

const std::string kChaveCifra = "quavix4816";

TEST(WebCifra, KnownVectorsBothWays) {
  struct Case {
    std::string texto;
    std::string chave;
    std::string cifrado;
  };
  for (const Case& c : {
           Case{"ab", "k", "0a09"},
           Case{R"({"Fone": "5511"})", kChaveCifra, "0a572719071d16021114444050474b05"},
           // Latin-1 letters count as one character each: their code point's byte.
           Case{"Ação", kChaveCifra, "30928219"},
           Case{"", kChaveCifra, ""},
           // Without a key the bytes are only written in hex.
           Case{"Az~", "", "417a7e"},
       }) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(CriptografaByte(c.texto, c.chave), c.cifrado);
    EXPECT_EQ(DescriptografaByte(c.cifrado, c.chave), c.texto);
  }
}

TEST(WebCifra, CharactersBeyondLatin1KeepOnlyTheirLowByte) {
  // U+20AC (euro) gives 0xAC; U+1F600 gives its surrogates' low bytes 0x3D and 0x00.
  EXPECT_EQ(CriptografaByte("€", ""), "ac");
  EXPECT_EQ(DescriptografaByte("ac", ""), "¬");
  EXPECT_EQ(CriptografaByte("\xF0\x9F\x98\x80", kChaveCifra), "4c75");
  // A malformed byte is a character valued as itself.
  EXPECT_EQ(CriptografaByte("\xFF" "a", ""), "ff61");
}

TEST(WebCifra, PairsThatAreNotHexCountAsBlank) {
  EXPECT_EQ(DescriptografaByte("zz41", ""), " A");
  EXPECT_EQ(DescriptografaByte("4g", "k"), "K");  // 32 xor 'k'
  // Upper-case hex is read too; an odd last digit is dropped.
  EXPECT_EQ(DescriptografaByte("0A09" "4", "k"), "ab");
}

}  // namespace
