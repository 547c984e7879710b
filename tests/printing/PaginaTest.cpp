#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "printing/Pagina.h"

// A page to measure on; what is drawn is thrown away.
class Pagina : public ::testing::Test {
 protected:
  Pagina()
      : FSuperficie(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)),
        FContexto(cairo_create(FSuperficie)),
        FPagina(FContexto) {}
  ~Pagina() override {
    EXPECT_EQ(cairo_status(FContexto), CAIRO_STATUS_SUCCESS);
    cairo_destroy(FContexto);
    cairo_surface_destroy(FSuperficie);
  }

  // The character of texto that starts at i, whole.
  static std::string Caractere(const std::string& texto, std::size_t i) {
    std::size_t fim = i + 1;
    while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) ++fim;
    return texto.substr(i, fim - i);
  }

  cairo_surface_t* FSuperficie;
  cairo_t* FContexto;
  TPagina FPagina;
};

TEST_F(Pagina, WrapsAtSpacesAndLineBreaksAsTheXmlMarksThem) {
  struct Caso {
    std::string Texto;
    double Largura;
    std::vector<std::string> Linhas;
  };
  const Caso casos[] = {
      {"Pedido 5521 | Entrega na obra", 200.0, {"Pedido 5521", "Entrega na obra"}},
      {"um\r\ndois||tres|", 200.0, {"um", "dois", "", "tres"}},
      {"  muitos    espaços  ", 200.0, {"muitos espaços"}},
      {"", 200.0, {}},
      {"Entrega na obra portão lateral", 25.0, {"Entrega na obra", "portão lateral"}},
  };
  for (const Caso& caso : casos) EXPECT_EQ(FPagina.Quebra(caso.Texto, caso.Largura, 6.0), caso.Linhas) << caso.Texto;
}

// The word was cut by measuring ever shorter prefixes: cubic in its length, 10,000
// characters took 55 s and 20,000 more than 20 minutes.
TEST_F(Pagina, LongUnbrokenWordFillsEachLineAndIsGivenBackWhole) {
  const std::string pedacos[] = {"0", "Á", "w", "i", "€", "7", "m", "ç", ".", "W"};
  std::string palavra;
  for (int i = 0; palavra.size() < 20000; ++i) palavra += pedacos[(i * 7 + i / 10) % 10];
  const double largura = 50.0;
  for (const bool negrito : {false, true}) {
    SCOPED_TRACE(negrito ? "negrito" : "normal");
    const std::vector<std::string> linhas = FPagina.Quebra("Lote " + palavra, largura, 6.0, negrito);
    ASSERT_GT(linhas.size(), 100u);
    EXPECT_EQ(linhas.front(), "Lote");
    std::string devolvida;
    for (std::size_t i = 1; i < linhas.size(); ++i) {
      ASSERT_LE(FPagina.LarguraTexto(linhas[i], 6.0, negrito), largura) << i;
      devolvida += linhas[i];
      // Full: the next character would not have fitted.
      if (i + 1 < linhas.size()) {
        ASSERT_GT(FPagina.LarguraTexto(linhas[i] + Caractere(linhas[i + 1], 0), 6.0, negrito), largura) << i;
      }
    }
    EXPECT_EQ(devolvida, palavra);
  }
}
