/*
 * Checks the pure helpers behind the WhatsGW gateway. WhatsGwCorpo builds the JSON request body
 * with the gateway's exact spacing and JSON escaping. LeWhatsGwResposta and
 * WhatsGwResultadoConfirmado read and judge the answer, and WhatsGwMaiusculas upper-cases an
 * answer. ArquivoEmPastaPermitida and PastasPermitidas decide whether a file path resolves under
 * an allowed folder. Each test feeds literal inputs and compares exact strings or booleans, so any
 * change to the byte layout breaks them.
 */
#include "commands/WhatsGwCorpo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "commands/PastaPermitida.h"
#include "commands/WhatsGwResposta.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The layout is fixed: two spaces after the opening brace, three spaces after each separating
// comma and one space before the closing brace, with pairs kept in the order given. An empty value
// still gets its quotes.
TEST(WhatsGwCorpoTest, PlainValuesGiveTheGatewaysByteLayout) {
  EXPECT_EQ(WhatsGwCorpo({{"apikey", "K-1"}, {"phone_number", "556199990000"}, {"numbers", "556188880000,55619"}}),
            "{  \"apikey\":\"K-1\",   \"phone_number\":\"556199990000\",   \"numbers\":\"556188880000,55619\" }");
  EXPECT_EQ(WhatsGwCorpo({{"a", ""}}), "{  \"a\":\"\" }");
}

TEST(WhatsGwCorpoTest, ValuesAreEscapedSoTheBodyReadsBackAsTheyWere) {
  struct Caso {
    std::string valor;
    std::string escapado;
  };
  for (const Caso& c : {Caso{"diz \"oi\"", "diz \\\"oi\\\""}, Caso{"C:\\pasta", "C:\\\\pasta"},
                        Caso{"linha 1\r\nlinha 2\n", "linha 1\\r\\nlinha 2\\n"}, Caso{"a\tb\bc\fd", "a\\tb\\bc\\fd"},
                        Caso{std::string("x\x01y\x1fz", 5), "x\\u0001y\\u001fz"}, Caso{"Olá, ação ✓ /", "Olá, ação ✓ /"}}) {
    SCOPED_TRACE(c.escapado);
    const std::string corpo = WhatsGwCorpo({{"message_body", c.valor}, {"apikey", "k"}});
    EXPECT_EQ(corpo, "{  \"message_body\":\"" + c.escapado + "\",   \"apikey\":\"k\" }");
    EXPECT_EQ(nlohmann::json::parse(corpo).at("message_body").get<std::string>(), c.valor);
  }
}

TEST(WhatsGwCorpoTest, OnlyFailInAnyCaseRefusesAndTheAnswerMustCarryATextResult) {
  // Only the word fail, in any letter case, counts as a refusal.
  for (const char* falha : {"fail", "FAIL", "FaIl"}) {
    SCOPED_TRACE(falha);
    EXPECT_FALSE(WhatsGwResultadoConfirmado(LeWhatsGwResposta(std::string("{\"result\":\"") + falha + "\"}").Result));
  }
  // Anything else is taken as confirmed, including an empty result and the word failed.
  for (const char* sucesso : {"success", "", "failed", "ok"}) {
    SCOPED_TRACE(sucesso);
    EXPECT_TRUE(WhatsGwResultadoConfirmado(LeWhatsGwResposta(std::string("{\"result\":\"") + sucesso + "\"}").Result));
  }
  const TWhatsGwResposta lida = LeWhatsGwResposta("{\"result\": \"fail\", \"result_message\": \"apikey inválida.\"}");
  EXPECT_EQ(lida.ResultMessage.value_or("<none>"), "apikey inválida.");
  // A result_message that is not text is read as absent rather than making the read fail.
  EXPECT_FALSE(LeWhatsGwResposta("{\"result\": \"success\", \"result_message\": 3}").ResultMessage);

  // The answer itself must be a JSON object with a text result, or LeWhatsGwResposta throws
  // std::runtime_error.
  for (const char* ruim : {"Serviço indisponível", "", "[\"result\"]", "{\"result\": 1}", "{\"result_message\": \"x\"}"}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(LeWhatsGwResposta(ruim), std::runtime_error);
  }
  // Only ASCII letters are raised: the multibyte ã stays as it was while the rest of its word is
  // upper-cased.
  EXPECT_EQ(WhatsGwMaiusculas("{\"result\":\"fail\",\"result_message\":\"não\"}"),
            "{\"RESULT\":\"FAIL\",\"RESULT_MESSAGE\":\"NãO\"}");
}

// <temp>/produto/{Base,Servico} is the allowed tree; <temp>/fora lies outside it.
TEST(WhatsGwCorpoTest, AFileIsAllowedOnlyWhenItsRealPathLiesUnderAnAllowedFolder) {
  TempFolder temp;
  const std::string produto = temp.Path() + "produto";
  fs::create_directories(produto + "/Base");
  fs::create_directories(temp.Path() + "produto2");
  fs::create_directories(temp.Path() + "fora");
  // The two links cross the boundary in both directions: Base/atalho-fora leads out of the allowed
  // tree and fora/atalho-base leads into it. The check must therefore follow links to the real
  // path, not compare text.
  fs::create_symlink(temp.Path() + "fora", produto + "/Base/atalho-fora");
  fs::create_symlink(produto + "/Base", temp.Path() + "fora/atalho-base");

  struct Caso {
    std::string arquivo;
    bool permitido;
  };
  // The expected results follow the resolved path. A path that does not exist but would lie under
  // the folder is allowed. A .. climb out is refused, and so is produto2 although it shares the
  // text prefix. The allowed folder itself, a relative name and an empty path are refused as well.
  for (const Caso& c : {Caso{produto + "/Base/nota.pdf", true}, Caso{produto + "/a/b/c.txt", true},
                        Caso{temp.Path() + "fora/nota.pdf", false}, Caso{temp.Path() + "produto2/nota.pdf", false},
                        Caso{produto + "/Base/../../fora/nota.pdf", false},
                        Caso{produto + "/Base/atalho-fora/nota.pdf", false},
                        Caso{temp.Path() + "fora/atalho-base/nota.pdf", true}, Caso{produto, false},
                        Caso{"nota.pdf", false}, Caso{"", false}}) {
    SCOPED_TRACE(c.arquivo);
    // Both forms of the list must agree: an empty entry is ignored, and a trailing slash on a
    // folder makes no difference.
    EXPECT_EQ(ArquivoEmPastaPermitida(c.arquivo, {"", produto + "/"}), c.permitido);
    EXPECT_EQ(ArquivoEmPastaPermitida(c.arquivo, {produto}), c.permitido);
  }
  // An empty list allows nothing.
  EXPECT_FALSE(ArquivoEmPastaPermitida(produto + "/Base/nota.pdf", {}));
  // Entries are split on semicolons and trimmed of spaces, and empty entries are dropped.
  EXPECT_EQ(PastasPermitidas(" /a ; ;/b/c "), (std::vector<std::string>{"/a", "/b/c"}));
}

}  // namespace
