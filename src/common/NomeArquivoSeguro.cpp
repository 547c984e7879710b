/*
 * Turns database text into a single path component. SubstituiControles does the control-character
 * pass, and NomeArquivoSeguro adds the separator and dot-name rules.
 */
#include "common/NomeArquivoSeguro.h"

std::string SubstituiControles(const std::string& texto, char substituto) {
  std::string visivel;
  visivel.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c < 0x20 || c == 0x7f) {
      visivel += substituto;
    } else if (c == 0xc2 && i + 1 < texto.size() && static_cast<unsigned char>(texto[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(texto[i + 1]) <= 0x9f) {
      visivel += substituto;
      ++i;
    } else {
      visivel += texto[i];
    }
  }
  return visivel;
}

std::string NomeArquivoSeguro(const std::string& nome) {
  // "\" is replaced too: the product's Windows programs read the same names as paths.
  if (nome == "." || nome == "..") return std::string(nome.size(), '_');
  std::string seguro = SubstituiControles(nome, '_');
  for (char& c : seguro)
    if (c == '/' || c == '\\') c = '_';
  return seguro;
}
