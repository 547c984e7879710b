#include "support/ArquivoVersionado.h"

#include <gtest/gtest.h>

#include "archive/ZipArchiveWriter.h"
#include "support/TempFolder.h"

// Built piece by piece so the test programs do not carry the marker text themselves.
std::string MarcadorVersao(const std::string& versao) {
  return std::string(1, '\0') + "Tirsel" + "Versao=" + versao + std::string(1, '\0');
}

void Versionado(const std::string& caminho, const std::string& versao) {
  WriteFileText(caminho, "MZ executável " + MarcadorVersao(versao) + " fim");
}

void ZipVersionado(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& arquivos) {
  TempFolder origem;
  std::vector<std::string> caminhos;
  for (const auto& [nome, versao] : arquivos) {
    Versionado(origem.Path() + nome, versao);
    caminhos.push_back(origem.Path() + nome);
  }
  std::string erro;
  ASSERT_TRUE(WriteZipArchive(zip, caminhos, erro)) << erro;
}
