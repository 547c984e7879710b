#include "common/NomeArquivoSeguro.h"

std::string NomeArquivoSeguro(const std::string& nome) {
  // "\" is replaced too: the product's Windows programs read the same names as paths.
  if (nome == "." || nome == "..") return std::string(nome.size(), '_');
  std::string seguro = nome;
  for (char& c : seguro)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return seguro;
}
