/*
 * Table-driven tests of TextHelpers: splitting with a maximum, name capitalisation, yes/no and
 * flag conversions, character counting, the weekday name read from a replaceable clock, removal of
 * the first line break in JSON text, tag-mode parsing and single-quote quoting.
 */
#include "common/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/DateTime.h"

namespace {

using Texts = std::vector<std::string>;

// A separator, the text, the maximum piece count (0 for none) and the expected pieces.
struct SplitCase {
  const char* separator;
  const char* text;
  int maximum;
  Texts expected;
};

TEST(SplitStringAuxTest, SplitsKeepsEmptyPiecesAndHonoursMaximum) {
  // Empty pieces between and after separators are kept, and separators may be several characters
  // long. A positive maximum keeps only that many pieces, an empty separator returns the text
  // whole, empty text gives no pieces and a negative maximum gives none.
  const SplitCase cases[] = {
      {";", "a;;b;", 0, {"a", "", "b", ""}},
      {";", "a;;b;", 2, {"a", ""}},
      {";", "a;;b;", 3, {"a", "", "b"}},
      {";", "a;;b;", 4, {"a", "", "b", ""}},
      {";", "a;;b;", 9, {"a", "", "b", ""}},
      {";", "a;b", 1, {"a"}},
      {";", "abc", 1, {"abc"}},
      {";", ";", 0, {"", ""}},
      {"::", "a::b:c", 0, {"a", "b:c"}},
      {"", "a;b", 0, {"a;b"}},
      {";", "", 0, {}},
      {"", "", 0, {}},
      {";", "a;b", -1, {}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(SplitStringAux(c.separator, c.text, c.maximum), c.expected)
        << '"' << c.separator << "\" \"" << c.text << "\" " << c.maximum;
}

TEST(NomeFormatadoTest, CapitalisesWordsAndLowersJoiningWords) {
  // Underscores become blanks and every word is capitalised, accented first letters included. da,
  // dos, das, de, do and e are lowered only with a blank on each side, so a joining word at either
  // end keeps its capital; doubled blanks are kept.
  const std::pair<const char*, const char*> cases[] = {
      {"JOAO_DA_SILVA E FILHOS", "Joao da Silva e Filhos"},
      {"MARIA DOS SANTOS", "Maria dos Santos"},
      {"josé das dores do nascimento", "José das Dores do Nascimento"},
      {"ÁLVARO DE CONCEIÇÃO", "Álvaro de Conceição"},
      {"ÉRICA ÓRFÃ", "Érica Órfã"},
      {"PEDRO E PAULO E JOAO", "Pedro e Paulo e Joao"},
      // Only whole joining words between blanks are lowered.
      {"DA SILVA", "Da Silva"},
      {"ANA E", "Ana E"},
      {"EDSON DANIEL DOSSA", "Edson Daniel Dossa"},
      {"ANA  DE  SOUZA", "Ana  de  Souza"},
      {"", ""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(NomeFormatado(name), expected) << name;
}

TEST(SimNaoTest, ConvertsFlags) {
  EXPECT_EQ(BoolToSimNao(true), "Sim");
  EXPECT_EQ(BoolToSimNao(false), "Não");
  EXPECT_EQ(BoolToInt(true), 1);
  EXPECT_EQ(BoolToInt(false), 0);
  const struct {
    int value;
    const char* simNao;
    bool flag;
  } cases[] = {{0, "Não", false}, {1, "Sim", true}, {2, "", false}, {-1, "", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IntToSimNao(c.value), c.simNao) << c.value;
    EXPECT_EQ(IntToBool(c.value), c.flag) << c.value;
    EXPECT_EQ(IntToBoolean(c.value), c.flag) << c.value;
  }
}

TEST(OccurrencesOfCharTest, CountsEveryOccurrence) {
  EXPECT_EQ(OccurrencesOfChar("", ';'), 0);
  EXPECT_EQ(OccurrencesOfChar("a;b;;c;", ';'), 4);
  // Bytes are compared one by one, so the UTF-8 ã in São is not counted as an a.
  EXPECT_EQ(OccurrencesOfChar("São Paulo", 'a'), 1);
}

TEST(DiaSemanaExtensoTest, NamesTodayFromTheClock) {
  const char* names[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
  // 23:59:59.999 is the last moment of the day, so any rounding that spilled into the next day
  // would shift every expected name.
  const TDateTime sunday = EncodeDateTime(2024, 6, 2, 23, 59, 59, 999);
  for (int day = 0; day < 7; ++day) {
    // ScopedClock replaces the clock while it lives; adding day whole days to the Sunday walks
    // through each weekday.
    ScopedClock clock([&] { return sunday + day; });
    EXPECT_EQ(DiaSemanaExtenso(), names[day]);
  }
}

TEST(JsonTratadoTest, RemovesOnlyTheFirstCrLf) {
  EXPECT_EQ(JsonTratado("\r\n{\"a\":1}\r\n"), "{\"a\":1}\r\n");
  // Only the first CR LF pair is removed, wherever it falls; LF followed by CR is not such a pair.
  EXPECT_EQ(JsonTratado("[1,\r\n2,\r\n3]"), "[1,2,\r\n3]");
  EXPECT_EQ(JsonTratado("{}\n\r"), "{}\n\r");
  EXPECT_EQ(JsonTratado(""), "");
}

TEST(StrToForcarGeracaoTagTest, ReadsOrdinalsAndFallsBackToNunca) {
  // Only an ordinal from 0 to 3 is read, with surrounding blanks allowed; out-of-range, signed,
  // trailing-junk, non-numeric, empty and overlong text all give fgtNunca.
  const std::pair<const char*, TForcarGeracaoTag> cases[] = {
      {"0", fgtNunca},   {"1", fgtSomenteProducao}, {"2", fgtSomenteHomologacao}, {"3", fgtSempre},
      {" 2 ", fgtSomenteHomologacao}, {"4", fgtNunca}, {"-1", fgtNunca}, {"1x", fgtNunca},
      {"x", fgtNunca},   {"", fgtNunca},           {"99999999999", fgtNunca},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(StrToForcarGeracaoTag(text), expected) << text;
}

TEST(QuotedStrTest, QuotesAndDoublesInnerQuotes) {
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(QuotedStr("abc"), "'abc'");
  EXPECT_EQ(QuotedStr("D'Ávila"), "'D''Ávila'");
  // Each of the two quotes is doubled and the whole is wrapped, giving six quotes.
  EXPECT_EQ(QuotedStr("''"), "''''''");
  EXPECT_EQ(QuotedStr("a\"b"), "'a\"b'");
}

}  // namespace
