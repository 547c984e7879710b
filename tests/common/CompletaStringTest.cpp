#include "common/CompletaString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Utf8Text.h"

namespace {

using Lines = std::vector<std::string>;

std::string EntryLine(const std::string& text) { return CompletaString(text, '-', 75, true, true).front(); }

TEST(CompletaStringTest, FillsShortTextOnTheRight) {
  EXPECT_EQ(CompletaString("Teste", '-', 10, true, true), Lines{"Teste-----"});
}

TEST(CompletaStringTest, EntryLineOfShortNameIsDashedToColumn75) {
  const std::string line = EntryLine("DataBackup.ComandoExecutaBackup:");
  EXPECT_EQ(line, "DataBackup.ComandoExecutaBackup:" + std::string(75 - 32, '-'));
  EXPECT_EQ(line.size(), 75u);
}

TEST(CompletaStringTest, EntryLineCountsAccentedLettersAsOneColumn) {
  const std::string line = EntryLine("DataSessão.Configuração:");
  EXPECT_EQ(Utf8Length(line), 75u);
  EXPECT_EQ(line, "DataSessão.Configuração:" + std::string(75 - 24, '-'));
}

TEST(CompletaStringTest, EntryLineLongerThanWidthStaysWholeAndUnfilled) {
  const std::string name = "DataTirselBackupRDW." + std::string(70, 'X') + ":";
  EXPECT_EQ(CompletaString(name, '-', 75, true, true), Lines{name});
}

TEST(CompletaStringTest, BlankTextBecomesDash) {
  for (const std::string text : {"", "   ", " \t "}) {
    EXPECT_EQ(CompletaString(text, '.', 4, true, true), Lines{"-..."}) << '"' << text << '"';
    EXPECT_EQ(CompletaString(text, '.', 4, true, false), Lines{"...-"}) << '"' << text << '"';
  }
}

TEST(CompletaStringTest, FillSideBlanksAreRemovedAndTheOtherSideKept) {
  EXPECT_EQ(CompletaString("  Teste  ", '-', 10, true, true), Lines{"  Teste---"});
  // On the left side the trailing blanks stay in the line and count towards the width.
  EXPECT_EQ(CompletaString("  Teste  ", '-', 10, true, false), Lines{"---Teste  "});
}

struct WrapCase {
  const char* text;
  int width;
  bool padRight;
  Lines expected;
};

TEST(CompletaStringTest, WrapsAtBreakCharactersAndFillsEachLine) {
  const WrapCase cases[] = {
      {"abc def ghi", 7, true, {"abc def", "ghi...."}},
      {"abc def", 7, true, {"abc def"}},
      // A blank right after a full-width word still breaks there.
      {"abcde fgh", 5, true, {"abcde", "fgh.."}},
      {"abc   def", 5, true, {"abc..", "def.."}},
      {"abc def", 5, false, {"..abc", "..def"}},
      {"tab\tsep", 4, true, {"tab.", "sep."}},
      {"Ana-Maria", 5, true, {"Ana-.", "Maria"}},
      {"abcdefghijkl mn", 5, true, {"abcdefghijkl", "mn..."}},
      {"ab abcdefghijkl", 5, true, {"ab...", "abcdefghijkl"}},
      // Blanks inside quotes are no break points, single or double.
      {"um 'dois tres' quatro", 8, true, {"um......", "'dois tres'", "quatro.."}},
      {"x \"a b c d\" y", 6, true, {"x.....", "\"a b c d\"", "y....."}},
      // An apostrophe without a partner does not protect the rest of the text.
      {"d'agua fria", 6, true, {"d'agua", "fria.."}},
      {"ação é boa", 6, true, {"ação é", "boa..."}},
      {"a\r\nb", 3, true, {"a..", "b.."}},
      {"a\r\n\r\nb", 2, true, {"a.", "..", "b."}},
      {"a\r\n", 3, false, {"..a"}},
      // A lone LF is an ordinary character.
      {"a\nb", 4, true, {"a\nb."}},
      // Blanks kept before a CR LF stay ahead of the fill.
      {"ab  \r\ncd", 5, true, {"ab  ...", "cd..."}},
      {"abc def", 0, true, {"abc", "def"}},
  };
  for (const WrapCase& c : cases)
    EXPECT_EQ(CompletaString(c.text, '.', c.width, true, c.padRight), c.expected)
        << testing::PrintToString(std::string(c.text)) << " width " << c.width;
}

TEST(CompletaStringTest, JoinFlagLeavesTheLinesAlone) {
  const std::string text = "uma linha longa que quebra\r\nem varias";
  EXPECT_EQ(CompletaString(text, '*', 10, true, true), CompletaString(text, '*', 10, false, true));
}

}  // namespace
