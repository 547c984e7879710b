#include "service/OnceSummary.h"

#include <fstream>
#include <sstream>

namespace {

std::string LeArquivo(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

// Only the lines of the last tick count: an error of an earlier tick of the day is no
// reason for this one's failure.
std::string UltimoErroDoCiclo(const std::string& log) {
  const std::size_t inicio = log.rfind("TirselBackup.TimerExecucaoTimer:");
  if (inicio == std::string::npos) return {};
  std::size_t fim = log.find("TirselBackup.TimerExecucaoTimer;", inicio);
  if (fim == std::string::npos) fim = log.size();
  const std::string marca = "-Erro = ";
  const std::size_t erro = log.rfind(marca, fim);
  if (erro == std::string::npos || erro < inicio) return {};
  std::string texto = log.substr(erro + marca.size(), log.find('\n', erro) - erro - marca.size());
  if (!texto.empty() && texto.back() == '\r') texto.pop_back();
  if (!texto.empty() && texto.back() == ';') texto.pop_back();
  return texto;
}

}  // namespace

std::string ResumoOnce(bool falhou, const std::string& arquivoLog) {
  if (!falhou) return "TirselSvcBackup -ONCE: OK";
  const std::string causa = UltimoErroDoCiclo(LeArquivo(arquivoLog));
  return "TirselSvcBackup -ONCE: FALHA" + (causa.empty() ? std::string() : " (" + causa + ")");
}
