#include "commands/UnitArquivo.Data.h"

bool TDataArquivo::ComandoExecutaDownloadArquivo(const std::string&, const std::string&, const TDownloadModos&) {
  return false;
}
bool TDataArquivo::DownloadArquivoRede(const std::string&, const std::string&) { return false; }
bool TDataArquivo::DownloadArquivoHTTP(const std::string&, const std::string&) { return false; }
bool TDataArquivo::DownloadArquivoNavegador(const std::string&, const std::string&) { return false; }
