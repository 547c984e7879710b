#include "runtime/VersaoPE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "runtime/Versao.h"
#include "support/TempFolder.h"

namespace {

void Poe16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Poe32(std::string& b, std::size_t at, std::uint32_t v) {
  Poe16(b, at, v & 0xFFFF);
  Poe16(b, at + 2, v >> 16);
}

// Where the pieces of the image built below lie in the file, for tests that spoil them.
constexpr std::size_t kPE = 0x40;
constexpr std::size_t kOpcional = kPE + 4 + 20;
constexpr std::size_t kRecursos = 0x400;  // file offset of .rsrc, at image address 0x2000
constexpr std::uint32_t kRvaRecursos = 0x2000;
constexpr std::size_t kRaizTipos = kRecursos;  // root: a named entry, RT_ICON, RT_VERSION
constexpr std::size_t kDirNomes = kRecursos + 0x28;
constexpr std::size_t kDirIdiomas = kRecursos + 0x40;
constexpr std::size_t kEntradaDados = kRecursos + 0x58;
constexpr std::size_t kBloco = kRecursos + 0x68;
constexpr std::size_t kTamanhoBloco = 92;

// A minimal Windows image: DOS stub, "PE\0\0", file header, optional header (PE32 or
// PE32+) with 16 data directories, a ".text" section and a ".rsrc" section holding one
// version resource (type 16, name 1, language 0x416) whose VS_VERSIONINFO carries only the
// fixed part. The version block is the file's last bytes, so every shorter prefix cuts
// something the reader needs.
std::string ImagemPE(std::uint32_t ms, std::uint32_t ls, bool pe32Mais = false) {
  const std::size_t tamanhoOpcional = pe32Mais ? 240 : 224;
  std::string b(kBloco + kTamanhoBloco, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Poe32(b, 0x3C, kPE);
  b.replace(kPE, 4, std::string("PE\0\0", 4));
  Poe16(b, kPE + 4, pe32Mais ? 0x8664 : 0x14C);  // machine
  Poe16(b, kPE + 6, 2);                           // sections
  Poe16(b, kPE + 20, static_cast<std::uint32_t>(tamanhoOpcional));
  Poe16(b, kOpcional, pe32Mais ? 0x20B : 0x10B);
  const std::size_t contagem = pe32Mais ? 108 : 92, diretorios = pe32Mais ? 112 : 96;
  Poe32(b, kOpcional + contagem, 16);
  Poe32(b, kOpcional + diretorios + 2 * 8, kRvaRecursos);
  Poe32(b, kOpcional + diretorios + 2 * 8 + 4, static_cast<std::uint32_t>(b.size() - kRecursos));

  const std::size_t secoes = kOpcional + tamanhoOpcional;
  auto secao = [&](std::size_t at, const char* nome, std::uint32_t endereco, std::uint32_t tamanho,
                   std::uint32_t inicio) {
    b.replace(at, 5, nome, 5);
    Poe32(b, at + 8, tamanho);
    Poe32(b, at + 12, endereco);
    Poe32(b, at + 16, tamanho);
    Poe32(b, at + 20, inicio);
  };
  secao(secoes, ".text", 0x1000, 0x200, 0x200);
  secao(secoes + 40, ".rsrc", kRvaRecursos, static_cast<std::uint32_t>(b.size() - kRecursos), kRecursos);

  // Root: one named entry, then RT_ICON (3) and RT_VERSION (16), both subdirectories.
  Poe16(b, kRaizTipos + 12, 1);
  Poe16(b, kRaizTipos + 14, 2);
  Poe32(b, kRaizTipos + 16, 0x80000000u | 0x100);
  Poe32(b, kRaizTipos + 20, 0x80000000u | 0x100);
  Poe32(b, kRaizTipos + 24, 3);
  Poe32(b, kRaizTipos + 28, 0x80000000u | 0x100);
  Poe32(b, kRaizTipos + 32, 16);
  Poe32(b, kRaizTipos + 36, 0x80000000u | (kDirNomes - kRecursos));
  Poe16(b, kDirNomes + 14, 1);
  Poe32(b, kDirNomes + 16, 1);
  Poe32(b, kDirNomes + 20, 0x80000000u | (kDirIdiomas - kRecursos));
  Poe16(b, kDirIdiomas + 14, 1);
  Poe32(b, kDirIdiomas + 16, 0x416);
  Poe32(b, kDirIdiomas + 20, kEntradaDados - kRecursos);
  Poe32(b, kEntradaDados, static_cast<std::uint32_t>(kRvaRecursos + (kBloco - kRecursos)));
  Poe32(b, kEntradaDados + 4, kTamanhoBloco);

  Poe16(b, kBloco, kTamanhoBloco);
  Poe16(b, kBloco + 2, 52);
  const std::string chave = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < chave.size(); ++i) Poe16(b, kBloco + 6 + 2 * i, static_cast<unsigned char>(chave[i]));
  Poe32(b, kBloco + 40, 0xFEEF04BD);
  Poe32(b, kBloco + 44, 0x00010000);
  Poe32(b, kBloco + 48, ms);
  Poe32(b, kBloco + 52, ls);
  Poe32(b, kBloco + 56, 0x00090009);  // the product version differs on purpose
  return b;
}

class VersaoPETest : public ::testing::Test {
 protected:
  // Plainly written: the loops below write thousands of variants.
  std::string Grava(const std::string& conteudo) const {
    std::ofstream(FArquivo, std::ios::binary | std::ios::trunc) << conteudo;
    return FArquivo;
  }
  TempFolder FPasta;
  std::string FArquivo = FPasta.Path() + "qrMain.exe";
};

TEST_F(VersaoPETest, ReadsTheFileVersionOfPE32AndPE32Plus) {
  for (const bool mais : {false, true}) {
    const std::string arquivo = Grava(ImagemPE(0x0002000A, 0x00000021, mais));
    EXPECT_EQ(VersaoPE(arquivo), "2.10.0.33") << mais;
    EXPECT_EQ(VersaoArquivo(arquivo), "2.10.0.33") << mais;
    EXPECT_EQ(VersaoExe(arquivo, true), "210033") << mais;
  }
  Grava(ImagemPE(0xFFFFFFFF, 0x0000FFFF));
  EXPECT_EQ(VersaoArquivo(FArquivo), "65535.65535.0.65535");
}

TEST_F(VersaoPETest, OurMarkerComesBeforeTheResource) {
  const std::string marca = std::string(1, '\0') + "Tirsel" + "Versao=" + "1.2.3.4" + std::string(1, '\0');
  Grava(ImagemPE(0x00020000, 0) + marca);
  EXPECT_EQ(VersaoArquivo(FArquivo), "1.2.3.4");
}

TEST_F(VersaoPETest, EveryTruncationGivesNoVersion) {
  const std::string inteira = ImagemPE(0x00010000, 0);
  ASSERT_EQ(VersaoPE(Grava(inteira)), "1.0.0.0");
  for (std::size_t n = 0; n < inteira.size(); ++n) EXPECT_EQ(VersaoPE(Grava(inteira.substr(0, n))), "") << n;
}

TEST_F(VersaoPETest, MalformedHeadersAndResourcesGiveNoVersion) {
  struct Caso {
    const char* quebra;
    std::size_t offset;
    std::uint32_t valor;
    bool dezesseisBits = false;
  };
  const Caso casos[] = {
      {"no MZ", 0, 0x5A4E, true},
      {"PE header past the end", 0x3C, 0xFFFFFFF0},
      {"no PE signature", kPE, 0x00004551},
      {"unknown optional header", kOpcional, 0x0107, true},
      {"two data directories", kOpcional + 92, 2},
      {"optional header too short for the resource entry", kPE + 20, 100, true},
      {"section table past the end", kPE + 6, 0xFFFF, true},
      {"resource address outside every section", kOpcional + 96 + 16, 0x9000},
      {"no resource directory", kOpcional + 96 + 16, 0},
      {"entry count past the section", kRaizTipos + 14, 0xFFFF, true},
      {"no RT_VERSION", kRaizTipos + 32, 17},
      {"RT_VERSION points at data, not a directory", kRaizTipos + 36, kDirNomes - kRecursos},
      {"name directory offset outside the section", kRaizTipos + 36, 0x8FFFFFFF},
      {"language directory is its own parent", kDirNomes + 20, 0x80000000u | (kDirNomes - kRecursos)},
      {"data entry outside the image", kEntradaDados, 0xFFFFFF00},
      {"data smaller than the fixed part", kEntradaDados + 4, 60},
      {"block length smaller than the fixed part", kBloco, 60, true},
      {"no fixed part", kBloco + 2, 0, true},
      {"other key", kBloco + 6, 'W', true},
      {"fixed part without its signature", kBloco + 40, 0xFEEF04BE},
  };
  const std::string inteira = ImagemPE(0x00010000, 0);
  for (const Caso& c : casos) {
    std::string quebrada = inteira;
    if (c.dezesseisBits)
      Poe16(quebrada, c.offset, c.valor);
    else
      Poe32(quebrada, c.offset, c.valor);
    EXPECT_EQ(VersaoArquivo(Grava(quebrada)), "") << c.quebra;
  }
}

// Random damage must never make the reader read out of bounds or stop the program (the
// sanitizer build checks the reads); whatever it answers is a version or nothing.
TEST_F(VersaoPETest, RandomDamageIsSurvived) {
  const std::string inteira = ImagemPE(0x00030001, 0x00040001);
  std::mt19937 gerador(17);
  for (int i = 0; i < 2000; ++i) {
    std::string quebrada = inteira;
    const int danos = 1 + static_cast<int>(gerador() % 4);
    for (int d = 0; d < danos; ++d) quebrada[gerador() % quebrada.size()] = static_cast<char>(gerador());
    const std::string versao = VersaoPE(Grava(quebrada));
    EXPECT_TRUE(versao.empty() || versao.find_first_not_of("0123456789.") == std::string::npos) << versao;
  }
}

}  // namespace
