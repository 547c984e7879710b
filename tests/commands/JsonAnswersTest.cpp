#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "commands/ApiWebResposta.h"
#include "commands/FonesJson.h"
#include "commands/VerificaConteudoAtualizacao.h"
#include "commands/WhatsGwResposta.h"

namespace {

struct Leitor {
  const char* nome;
  std::function<void(const std::string&)> le;
};

const Leitor kLeitores[] = {
    {"web API", [](const std::string& t) { LeConteudoResposta(t); }},
    {"WhatsGW", [](const std::string& t) { LeWhatsGwResposta(t); }},
    {"update content", [](const std::string& t) { LeConteudoAtualizacao(t); }},
    {"phone list", [](const std::string& t) {
       for (const auto& elemento : ListaFonesRetorno(t)) LeFoneRetorno(elemento);
     }}};

std::string Aninhado(std::size_t niveis) { return std::string(niveis, '[') + std::string(niveis, ']'); }

// 200,000 levels in 400 KB overflowed the stack when an error line dumped the value; deep
// nesting is now refused as it is read, by every reader of a peer's JSON.
TEST(JsonAnswers, NestingDeeperThanSixtyFourLevelsIsRefusedByEveryReader) {
  for (const Leitor& leitor : kLeitores) {
    SCOPED_TRACE(leitor.nome);
    EXPECT_THROW(leitor.le(Aninhado(200000)), std::exception);
    EXPECT_THROW(leitor.le("{\"a\":" + Aninhado(64) + "}"), std::exception);
  }
  // The deepest nesting allowed still reads, and reaches the reader's own check.
  EXPECT_NO_THROW(ListaFonesRetorno(Aninhado(64)));
  try {
    LeFoneRetorno(ListaFonesRetorno(Aninhado(64))[0]);
    ADD_FAILURE() << "an array is not a phone";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Elemento de retorno inválido: [[[", 0), 0u) << e.what();
  }
}

// Whole numbers past 2^63 - 1 wrapped to negative identifiers; they are refused instead.
TEST(JsonAnswers, WholeNumbersPastSixtyThreeBitsAreRefused) {
  EXPECT_EQ(LeConteudoResposta(R"({"Codigo":"006","IdwRequisicao":9223372036854775807})").IdwRequisicao,
            9223372036854775807);
  EXPECT_THROW(LeConteudoResposta(R"({"Codigo":"006","IdwRequisicao":9223372036854775808})"), std::runtime_error);
  EXPECT_THROW(LeConteudoResposta(R"({"Codigo":"006","IdwRequisicao":18446744073709551615})"), std::runtime_error);

  const auto fones = ListaFonesRetorno(
      R"([{"numero":"1","whatsapp":-1},{"numero":"2","whatsapp":18446744073709551615},{"numero":"3","whatsapp":1e30}])");
  EXPECT_EQ(LeFoneRetorno(fones[0]).Whatsapp, -1);
  EXPECT_THROW(LeFoneRetorno(fones[1]), std::runtime_error);
  EXPECT_THROW(LeFoneRetorno(fones[2]), std::runtime_error);
}

}  // namespace
