#include "runtime/VersaoPE.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/UniqueFd.h"

namespace {

constexpr std::uint16_t kAssinaturaMZ = 0x5A4D;      // "MZ"
constexpr std::uint32_t kAssinaturaPE = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kOpcionalPE32 = 0x10B;
constexpr std::uint16_t kOpcionalPE32Mais = 0x20B;
constexpr std::uint32_t kIndiceRecursos = 2;  // IMAGE_DIRECTORY_ENTRY_RESOURCE
constexpr std::uint32_t kRTVersion = 16;
constexpr std::uint32_t kBitAlto = 0x80000000u;
constexpr std::uint32_t kAssinaturaFixa = 0xFEEF04BD;  // VS_FIXEDFILEINFO.dwSignature
// VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO\0" (32 bytes), padding
// to 4 bytes, then the 52 bytes of VS_FIXEDFILEINFO.
constexpr std::size_t kInicioFixa = 40;
constexpr std::size_t kTamanhoFixa = 52;
constexpr char kChaveVersao[] = "VS_VERSION_INFO";

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The file's bytes by offset; every read is checked against the size taken at open.
class Imagem {
 public:
  Imagem(int fd, std::uint64_t tamanho) : FFd(fd), FTamanho(tamanho) {}

  bool Le(std::uint64_t offset, void* destino, std::size_t n) const {
    if (offset > FTamanho || n > FTamanho - offset) return false;
    auto* p = static_cast<unsigned char*>(destino);
    while (n > 0) {
      const ssize_t lido = ::pread(FFd, p, n, static_cast<off_t>(offset));
      if (lido < 0 && errno == EINTR) continue;
      if (lido <= 0) return false;
      p += lido;
      offset += static_cast<std::uint64_t>(lido);
      n -= static_cast<std::size_t>(lido);
    }
    return true;
  }
  bool Le16(std::uint64_t offset, std::uint16_t& valor) const {
    unsigned char b[2];
    if (!Le(offset, b, sizeof b)) return false;
    valor = U16(b);
    return true;
  }
  bool Le32(std::uint64_t offset, std::uint32_t& valor) const {
    unsigned char b[4];
    if (!Le(offset, b, sizeof b)) return false;
    valor = U32(b);
    return true;
  }

 private:
  int FFd;
  std::uint64_t FTamanho;
};

struct Secao {
  std::uint32_t Endereco;  // VirtualAddress
  std::uint32_t Tamanho;   // bytes of the section backed by the file
  std::uint32_t Inicio;    // PointerToRawData
};

// Where the bytes at an address of the loaded image lie in the file, and how many of them
// the file holds there.
struct Posicao {
  std::uint64_t Offset = 0;
  std::uint32_t Disponivel = 0;
};

class LeitorPE {
 public:
  explicit LeitorPE(const Imagem& imagem) : FImagem(imagem) {}

  std::string Versao() {
    std::uint32_t recursos = 0;
    if (!LeCabecalhos(recursos)) return {};
    std::uint32_t tipos = 0, nomes = 0, dados = 0;
    // Three levels: type (RT_VERSION), name, language; the first name and language serve.
    const std::uint64_t raiz = recursos;
    if (!Entrada(raiz, kRTVersion, true, tipos)) return {};
    if (!Entrada(raiz + tipos, PrimeiraEntrada, true, nomes)) return {};
    if (!Entrada(raiz + nomes, PrimeiraEntrada, false, dados)) return {};
    return BlocoVersao(raiz + dados);
  }

 private:
  static constexpr std::uint32_t PrimeiraEntrada = 0xFFFFFFFFu;

  // DOS stub, "PE\0\0", the file header, the resource entry of the optional header's data
  // directories, and the section table.
  bool LeCabecalhos(std::uint32_t& recursos) {
    std::uint16_t mz = 0;
    std::uint32_t pe = 0, assinatura = 0;
    if (!FImagem.Le16(0, mz) || mz != kAssinaturaMZ) return false;
    if (!FImagem.Le32(0x3C, pe) || !FImagem.Le32(pe, assinatura) || assinatura != kAssinaturaPE) return false;
    const std::uint64_t arquivo = std::uint64_t{pe} + 4;
    unsigned char cabecalho[20];
    if (!FImagem.Le(arquivo, cabecalho, sizeof cabecalho)) return false;
    const std::uint16_t secoes = U16(cabecalho + 2);
    const std::uint16_t tamanhoOpcional = U16(cabecalho + 16);
    const std::uint64_t opcional = arquivo + sizeof cabecalho;
    std::uint16_t magico = 0;
    if (!FImagem.Le16(opcional, magico)) return false;
    std::uint32_t contagem = 0, diretorios = 0;
    if (magico == kOpcionalPE32) {
      contagem = 92;
      diretorios = 96;
    } else if (magico == kOpcionalPE32Mais) {
      contagem = 108;
      diretorios = 112;
    } else {
      return false;
    }
    std::uint32_t quantos = 0, tamanhoRecursos = 0;
    if (!FImagem.Le32(opcional + contagem, quantos) || quantos <= kIndiceRecursos) return false;
    const std::uint32_t entrada = diretorios + kIndiceRecursos * 8;
    if (tamanhoOpcional < entrada + 8) return false;
    if (!FImagem.Le32(opcional + entrada, recursos) || !FImagem.Le32(opcional + entrada + 4, tamanhoRecursos))
      return false;
    if (recursos == 0 || tamanhoRecursos == 0) return false;

    std::vector<unsigned char> tabela(std::size_t{secoes} * 40);
    if (!FImagem.Le(opcional + tamanhoOpcional, tabela.data(), tabela.size())) return false;
    for (std::size_t i = 0; i < secoes; ++i) {
      const unsigned char* s = tabela.data() + i * 40;
      const std::uint32_t virtual_ = U32(s + 8), bruto = U32(s + 16);
      FSecoes.push_back({U32(s + 12), virtual_ != 0 && virtual_ < bruto ? virtual_ : bruto, U32(s + 20)});
    }
    return true;
  }

  bool Localiza(std::uint64_t endereco, Posicao& posicao) const {
    for (const Secao& s : FSecoes) {
      if (endereco < s.Endereco || endereco - s.Endereco >= s.Tamanho) continue;
      const std::uint32_t desloca = static_cast<std::uint32_t>(endereco - s.Endereco);
      posicao.Offset = std::uint64_t{s.Inicio} + desloca;
      posicao.Disponivel = s.Tamanho - desloca;
      return true;
    }
    return false;
  }

  // The entry of the resource directory at diretorio (an image address) with the number
  // id, or its first entry; subdiretorio says which kind its target must be. deslocamento
  // receives the target, relative to the resource root.
  bool Entrada(std::uint64_t diretorio, std::uint32_t id, bool subdiretorio, std::uint32_t& deslocamento) const {
    Posicao p;
    unsigned char cabecalho[16];
    if (!Localiza(diretorio, p) || p.Disponivel < sizeof cabecalho || !FImagem.Le(p.Offset, cabecalho, 16))
      return false;
    const std::size_t total = std::size_t{U16(cabecalho + 12)} + U16(cabecalho + 14);
    if (total == 0 || (total * 8) > p.Disponivel - sizeof cabecalho) return false;
    std::vector<unsigned char> entradas(total * 8);
    if (!FImagem.Le(p.Offset + sizeof cabecalho, entradas.data(), entradas.size())) return false;
    for (std::size_t i = 0; i < total; ++i) {
      const std::uint32_t nome = U32(entradas.data() + i * 8), alvo = U32(entradas.data() + i * 8 + 4);
      // A named entry has the high bit set, so it never equals a number.
      if (id != PrimeiraEntrada && nome != id) continue;
      if (((alvo & kBitAlto) != 0) != subdiretorio) return false;
      deslocamento = alvo & ~kBitAlto;
      return true;
    }
    return false;
  }

  // IMAGE_RESOURCE_DATA_ENTRY at the address, then the VS_VERSIONINFO it points at.
  std::string BlocoVersao(std::uint64_t endereco) const {
    Posicao p;
    unsigned char entrada[16];
    if (!Localiza(endereco, p) || p.Disponivel < sizeof entrada || !FImagem.Le(p.Offset, entrada, 16)) return {};
    const std::uint32_t dados = U32(entrada), tamanho = U32(entrada + 4);
    constexpr std::size_t necessario = kInicioFixa + kTamanhoFixa;
    Posicao bloco;
    if (tamanho < necessario || !Localiza(dados, bloco) || bloco.Disponivel < necessario) return {};
    unsigned char b[necessario];
    if (!FImagem.Le(bloco.Offset, b, necessario)) return {};
    if (U16(b) < necessario || U16(b + 2) < kTamanhoFixa) return {};
    for (std::size_t i = 0; i < sizeof kChaveVersao; ++i)
      if (U16(b + 6 + 2 * i) != static_cast<unsigned char>(kChaveVersao[i])) return {};
    const unsigned char* fixa = b + kInicioFixa;
    if (U32(fixa) != kAssinaturaFixa) return {};
    const std::uint32_t ms = U32(fixa + 8), ls = U32(fixa + 12);
    char texto[32];
    std::snprintf(texto, sizeof texto, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFFu, ls >> 16, ls & 0xFFFFu);
    return texto;
  }

  const Imagem& FImagem;
  std::vector<Secao> FSecoes;
};

}  // namespace

std::string VersaoPE(const std::string& arquivo) noexcept {
  try {
    const UniqueFd fd(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const Imagem imagem(fd.Get(), static_cast<std::uint64_t>(info.st_size));
    return LeitorPE(imagem).Versao();
  } catch (...) {
    // Only allocation can fail here; an unreadable version is no version.
    return {};
  }
}
