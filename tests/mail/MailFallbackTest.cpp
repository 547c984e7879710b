// Which fallback account mail uses: the settings files, else the maker's build, never a
// mix that would send the build's password to a host a file chose.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "mail/MailFallback.h"

namespace {

TEST(MailFallback, TheFilesWinAndTheBuildsAccountIsUsedOnlyWhole) {
  const TContaPadrao compilacao{"backup@fabricante.com.br", "smtp.fabricante.com.br", "segredo-da-compilacao", "465"};
  struct Case {
    const char* name;
    std::map<std::string, std::string> arquivos;
    TContaPadrao esperada;
  };
  const Case cases[] = {
      {"no file names it", {}, compilacao},
      {"files name it whole",
       {{"Endereco", "loja@loja.com.br"}, {"Host", "smtp.loja"}, {"Senha", "s"}, {"Porta", "587"}},
       {"loja@loja.com.br", "smtp.loja", "s", "587"}},
      {"a file names the host only", {{"Host", "smtp.outro"}}, {"", "smtp.outro", "", ""}},
  };
  for (const Case& c : cases) {
    const TContaPadrao conta = EscolheContaPadrao(
        [&](const char* chave) -> std::optional<std::string> {
          const auto it = c.arquivos.find(chave);
          return it == c.arquivos.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        compilacao);
    EXPECT_EQ(conta.Endereco, c.esperada.Endereco) << c.name;
    EXPECT_EQ(conta.Host, c.esperada.Host) << c.name;
    EXPECT_EQ(conta.Senha, c.esperada.Senha) << c.name;
    EXPECT_EQ(conta.Porta, c.esperada.Porta) << c.name;
    EXPECT_EQ(conta.DaCompilacao, c.arquivos.empty()) << c.name;
  }
}

}  // namespace
