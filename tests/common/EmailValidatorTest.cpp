/*
 * Checks ValidarEmail and EmailsDoTexto against fixed inputs. A parameterised suite feeds each
 * Case through ValidarEmail, which counts as accepting when it returns an empty result, and a
 * plain test checks that EmailsDoTexto turns lines and lists into distinct addresses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/EmailValidator.h"

namespace {

// One input and whether ValidarEmail should accept it; Text is also streamed into the failure
// message so a failing row names itself.
struct Case {
  const char* Text;
  bool Valid;
};

class ValidarEmailCases : public ::testing::TestWithParam<Case> {};

TEST_P(ValidarEmailCases, AnswersEmptyOnlyForValidAddresses) {
  const Case& c = GetParam();
  // An empty return means accepted, so comparing emptiness with Valid covers both directions; what
  // a rejection says is not checked.
  EXPECT_EQ(ValidarEmail(c.Text).empty(), c.Valid) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ValidarEmailCases,
    ::testing::Values(Case{"dono@loja.com.br", true}, Case{"a@b.co.uk", true}, Case{"  dono@loja.com  ", true},
                      Case{"ab@c.de", false},           // 7 characters
                      Case{"abc@d.ef", true},           // 8 characters
                      Case{"", false}, Case{"   ", false}, Case{"donoloja.com.br", false},
                      Case{"dono@@loja.com", false}, Case{"do@no@loja.com", false}, Case{"dono@lojacombr", false},
                      Case{"dono@loja..com", false}, Case{".dono@loja.com", false}, Case{"dono@loja.com.", false},
                      Case{"@donoloja.com", false}, Case{"dono.loja.com@", false}, Case{"dono.@loja.com", false},
                      Case{"dono@.loja.com", false}, Case{"do no@loja.com", false}, Case{"joão@loja.com", false},
                      Case{"JOÃO@loja.com", false}, Case{"dono@lojá.com", false}, Case{"dono*@loja.com", false},
                      Case{"dono#1@loja.com", false}, Case{"dono(x)@loja.com", false}, Case{"dono+x@loja.com", false},
                      Case{"dono<x>@loja.com", false}, Case{"dono§@loja.com", false}, Case{"donoº@loja.com", false},
                      Case{"dono\r\n@loja.com", false}, Case{"dono.silva@loja.com", true},
                      // Lists: the first separator found splits, every address must pass.
                      Case{"a1@loja.com.br;b2@loja.com.br", true}, Case{"a1@loja.com.br, b2@loja.com.br", true},
                      Case{"a1@loja.com.br|b2@loja.com.br", true}, Case{"a1@loja.com.br;b2loja.com.br", false},
                      Case{"a1@loja.com.br;;b2@loja.com.br;", true}, Case{";", false},
                      Case{"a1@loja.com.br;b2@loja.com.br,c3@loja.com.br", false}));

TEST(EmailsDoTexto, SplitsLinesAndListsDroppingBlanksAndRepeats) {
  // CR LF breaks and the ; list are both split, blank lines and surrounding blanks are dropped,
  // and the repeated a1 address appears once, in first-seen order.
  EXPECT_EQ(EmailsDoTexto("a1@loja.com.br\r\n\r\n  b2@loja.com.br ; c3@loja.com.br\r\na1@loja.com.br\r\n"),
            (std::vector<std::string>{"a1@loja.com.br", "b2@loja.com.br", "c3@loja.com.br"}));
  // Text of only blanks and a line break gives an empty list, not one empty entry.
  EXPECT_TRUE(EmailsDoTexto(" \r\n").empty());
}

}  // namespace
