/*
 * Checks that ChaveAcessoValida accepts exactly 44 ASCII digits and IdArquivoValido accepts 1 to
 * 64 ASCII letters or digits, each refusing other lengths and any other character.
 */
#include "common/ChaveAcesso.h"

#include <gtest/gtest.h>

namespace {

// 44 digits, the only length accepted.
const std::string kChave = "52240112345678000199550010000001231000001234";

// Built with append: GCC 12 gives false -Wrestrict alarms on "literal" + std::string.
std::string Junta(const std::string& a, const std::string& b) { return std::string(a).append(b); }

TEST(ChaveAcessoTest, OnlyFortyFourDigitsAreAKey) {
  struct Case {
    std::string chave;
    bool valida;
  };
  // Lengths 43 and 45, the empty string, a leading blank, a letter, an exponent form, a quote with
  // a blank, and a non-ASCII byte are all refused even where the length is right.
  for (const Case& c : {Case{kChave, true}, Case{kChave.substr(1), false}, Case{Junta(kChave, "5"), false},
                        Case{"", false}, Case{Junta(" ", kChave.substr(1)), false},
                        Case{Junta(kChave.substr(0, 43), "a"), false}, Case{Junta("1e43", kChave.substr(4)), false},
                        Case{Junta(kChave.substr(0, 40), "' OR"), false},
                        Case{Junta(kChave.substr(0, 43), "\xd9"), false}}) {
    EXPECT_EQ(ChaveAcessoValida(c.chave), c.valida) << c.chave;
  }
}

TEST(ChaveAcessoTest, EventIdsAreLettersAndDigitsUpTo64) {
  struct Case {
    std::string id;
    bool valido;
  };
  // 64 is the longest accepted. The refusals cover 65, empty, path characters, blank, dash and an
  // accented letter.
  for (const Case& c : {Case{"ID1101115224011234", true}, Case{"abcXYZ09", true}, Case{std::string(64, 'a'), true},
                        Case{std::string(65, 'a'), false}, Case{"", false}, Case{"../x", false},
                        Case{"ID 1", false}, Case{"ID-1", false}, Case{"IDé", false}}) {
    EXPECT_EQ(IdArquivoValido(c.id), c.valido) << c.id;
  }
}

}  // namespace
