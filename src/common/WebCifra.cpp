/*
 * Implements the cipher its header describes. BytesBaixos turns text into one byte per UTF-16
 * unit; CriptografaByte combines those bytes with the key's by exclusive-or and writes them as
 * hex. DescriptografaByte reads the hex back, combines each pair with the key byte of the same
 * index and writes each result as a character U+0000 to U+00FF through AcrescentaLatin1. Both
 * directions derive the key bytes from the key string the same way.
 */
#include "common/WebCifra.h"

#include <cstdint>
#include <vector>

#include "common/Utf8Text.h"

namespace {

// The low bytes of the text's UTF-16 units.
std::vector<std::uint8_t> BytesBaixos(const std::string& texto) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(texto.size());
  std::size_t pos = 0;
  while (pos < texto.size()) {
    const std::size_t len = Utf8CharLength(texto, pos);
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(texto[pos + i]); };
    std::uint32_t ponto = b(0);
    // Code point from the sequence's payload bits: "é" (C3 A9) gives (0x03 << 6) | 0x29 = 0xE9; a
    // malformed byte of length 1 keeps its own value.
    if (len == 2) ponto = ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    if (len == 3) ponto = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    if (len == 4) ponto = ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
    if (ponto > 0xFFFF) {
      const std::uint32_t resto = ponto - 0x10000;
      // The code point's surrogate pair, of which the cast keeps only each unit's low byte.
      bytes.push_back(static_cast<std::uint8_t>(0xD800 + (resto >> 10)));
      bytes.push_back(static_cast<std::uint8_t>(0xDC00 + (resto & 0x3FF)));
    } else {
      bytes.push_back(static_cast<std::uint8_t>(ponto));
    }
    pos += len == 0 ? 1 : len;
  }
  return bytes;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// U+0000..U+00FF in UTF-8.
void AcrescentaLatin1(std::string& saida, std::uint8_t valor) {
  if (valor < 0x80) {
    saida.push_back(static_cast<char>(valor));
  } else {
    // 0xE9 is written as C3 A9: 0xC0 | 3, then 0x80 | 0x29.
    saida.push_back(static_cast<char>(0xC0 | (valor >> 6)));
    saida.push_back(static_cast<char>(0x80 | (valor & 0x3F)));
  }
}

}  // namespace

std::string CriptografaByte(const std::string& texto, const std::string& chave) {
  static const char* const digitos = "0123456789abcdef";
  const std::vector<std::uint8_t> bytes = BytesBaixos(texto);
  const std::vector<std::uint8_t> k = BytesBaixos(chave);
  std::string saida;
  saida.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t valor = k.empty() ? bytes[i] : static_cast<std::uint8_t>(bytes[i] ^ k[i % k.size()]);
    saida.push_back(digitos[valor >> 4]);
    saida.push_back(digitos[valor & 0x0F]);
  }
  return saida;
}

std::string DescriptografaByte(const std::string& texto, const std::string& chave) {
  const std::vector<std::uint8_t> k = BytesBaixos(chave);
  std::string saida;
  saida.reserve(texto.size() / 2);
  for (std::size_t i = 0; i + 1 < texto.size(); i += 2) {
    const int alto = Hex(texto[i]);
    const int baixo = Hex(texto[i + 1]);
    std::uint8_t valor = (alto < 0 || baixo < 0) ? 32 : static_cast<std::uint8_t>(alto * 16 + baixo);
    // The key index follows the pair number, matching the byte index used when ciphering: "0a"
    // with key "k" gives 0x0A ^ 0x6B = 0x61, "a".
    const std::size_t n = i / 2;
    if (!k.empty()) valor = static_cast<std::uint8_t>(valor ^ k[n % k.size()]);
    AcrescentaLatin1(saida, valor);
  }
  return saida;
}
