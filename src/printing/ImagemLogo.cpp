/*
 * Loads the issuer's logo into a cairo image surface owned by TSuperficie. CarregaLogo reads the
 * whole file and tells PNG from BMP by its first bytes. A PNG goes to cairo by path, while Bmp
 * decodes a BMP from the bytes already read. Bmp checks the header fields and the pixel array's
 * size before copying each row into an RGB24 surface.
 */
#include "printing/ImagemLogo.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::int64_t kLadoMaximo = 8000;

// Little-endian, as BMP stores its fields.
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t i) {
  return static_cast<std::uint32_t>(b[i]) | static_cast<std::uint32_t>(b[i + 1]) << 8 |
         static_cast<std::uint32_t>(b[i + 2]) << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24;
}
std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t i) {
  return static_cast<std::uint16_t>(b[i] | b[i + 1] << 8);
}

TSuperficie Png(const std::string& path, std::string& erro) {
  TSuperficie imagem(cairo_image_surface_create_from_png(path.c_str()));
  // On failure cairo gives an error surface, which TSuperficie releases when nullptr is returned.
  if (cairo_surface_status(imagem.get()) != CAIRO_STATUS_SUCCESS) {
    erro = std::string("PNG ilegível (") + cairo_status_to_string(cairo_surface_status(imagem.get())) + ")";
    return nullptr;
  }
  return imagem;
}

TSuperficie Bmp(const std::vector<unsigned char>& b, std::string& erro) {
  // The 14-byte file header plus the 40-byte info header hold every field read below.
  if (b.size() < 54) {
    erro = "BMP truncado";
    return nullptr;
  }
  const std::uint32_t inicio = U32(b, 10);
  const std::int64_t largura = static_cast<std::int32_t>(U32(b, 18));
  const std::int64_t alturaBruta = static_cast<std::int32_t>(U32(b, 22));
  const int bits = U16(b, 28);
  const std::uint32_t compressao = U32(b, 30);
  // A negative height means rows are stored top to bottom; otherwise the first stored row is the
  // bottom one.
  const bool deCima = alturaBruta < 0;
  const std::int64_t altura = deCima ? -alturaBruta : alturaBruta;
  if ((bits != 24 && bits != 32) || !(compressao == 0 || (compressao == 3 && bits == 32))) {
    erro = "BMP de " + std::to_string(bits) + " bits ou comprimido não suportado";
    return nullptr;
  }
  if (largura <= 0 || altura <= 0 || largura > kLadoMaximo || altura > kLadoMaximo) {
    erro = "BMP de dimensões inválidas";
    return nullptr;
  }
  const std::int64_t bytesPixel = bits / 8;
  // Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes, so the stride is 12.
  const std::int64_t passo = (largura * bytesPixel + 3) / 4 * 4;
  // In 64 bits: at 8000 by 8000 with 4 bytes a pixel, passo*altura is 256,000,000. Checking it
  // against the bytes after the pixel offset keeps every read below inside b.
  if (inicio > b.size() || static_cast<std::int64_t>(b.size() - inicio) < passo * altura) {
    erro = "BMP truncado";
    return nullptr;
  }
  TSuperficie imagem(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(largura), static_cast<int>(altura)));
  if (cairo_surface_status(imagem.get()) != CAIRO_STATUS_SUCCESS) {
    erro = "sem memória para a imagem";
    return nullptr;
  }
  // Cairo needs a flush before its data is written directly, and mark_dirty after.
  cairo_surface_flush(imagem.get());
  unsigned char* destino = cairo_image_surface_get_data(imagem.get());
  const int passoDestino = cairo_image_surface_get_stride(imagem.get());
  for (std::int64_t linha = 0; linha < altura; ++linha) {
    const std::int64_t origem = inicio + (deCima ? linha : altura - 1 - linha) * passo;
    auto* pixels = reinterpret_cast<std::uint32_t*>(destino + linha * passoDestino);
    for (std::int64_t coluna = 0; coluna < largura; ++coluna) {
      const std::size_t p = static_cast<std::size_t>(origem + coluna * bytesPixel);
      // Stored bytes are blue, green, red; each goes into a 32-bit word with red highest, and a
      // 32-bit pixel's fourth byte is not read.
      pixels[coluna] = 0xFF000000u | static_cast<std::uint32_t>(b[p + 2]) << 16 |
                       static_cast<std::uint32_t>(b[p + 1]) << 8 | b[p];
    }
  }
  cairo_surface_mark_dirty(imagem.get());
  return imagem;
}

}  // namespace

TSuperficie CarregaLogo(const std::string& path, std::string& erro) {
  std::ifstream arquivo(path, std::ios::binary);
  if (!arquivo) {
    erro = "arquivo de logotipo não encontrado";
    return nullptr;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The bytes only identify a PNG; cairo reads it again from the path.
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) return Png(path, erro);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return Bmp(bytes, erro);
  erro = "formato de logotipo não reconhecido (PNG ou BMP)";
  return nullptr;
}
