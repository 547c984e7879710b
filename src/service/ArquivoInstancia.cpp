/*
 * Chooses the path of the running instance's .pid file. It reads the first installed systemd unit
 * file that exists and unquotes its last ExecStart=. When that executable's folder is this
 * program's folder and the runtime folder exists, the file goes in that folder. Otherwise it goes
 * in the program folder.
 */
#include "service/ArquivoInstancia.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/TextHelpers.h"
#include "platform/ServiceManager.h"
#include "runtime/Folders.h"

namespace fs = std::filesystem;

namespace {

// Where systemd finds the unit: an administrator's copy (-INSTALL) overrides the package's.
std::vector<std::string> UnidadesInstaladas() {
  // Listed in systemd's lookup precedence; ProgramaDaUnidade stops at the first file that exists.
  const std::string nome = std::string(ServiceName) + ".service";
  return {"/etc/systemd/system/" + nome, "/lib/systemd/system/" + nome, "/usr/lib/systemd/system/" + nome};
}

// The reverse of the quoting SystemdUnitText writes: "\"" and "\\" escaped, "%" doubled.
std::string SemAspas(const std::string& valor) {
  // A value that is not wrapped in quotes, including a lone '"', comes back unchanged.
  if (valor.size() < 2 || valor.front() != '"' || valor.back() != '"') return valor;
  std::string texto;
  for (std::size_t i = 1; i + 1 < valor.size(); ++i) {
    // A backslash is dropped and the next character kept, so "a\"b" (quotes included) gives a"b.
    // The i + 2 bound keeps the closing quote from being taken as escaped.
    if (valor[i] == '\\' && i + 2 < valor.size()) ++i;
    else if (valor[i] == '%' && i + 2 < valor.size() && valor[i + 1] == '%') ++i;
    texto += valor[i];
  }
  return texto;
}

bool ProgramaDaUnidade(const std::vector<std::string>& unidades) {
  std::error_code erro;
  for (const std::string& unidade : unidades) {
    if (!fs::exists(unidade, erro)) continue;
    const std::string executavel = ExecutavelDaUnidade(unidade);
    // Only the first existing unit decides, even when it names nothing. equivalent resolves links,
    // and any filesystem error counts as a different folder.
    return !executavel.empty() &&
           fs::equivalent(fs::path(executavel).parent_path(), fs::path(PastaExec()), erro) && !erro;
  }
  return false;
}

}  // namespace

std::string ExecutavelDaUnidade(const std::string& arquivoUnidade) {
  std::ifstream arquivo(arquivoUnidade);
  std::string executavel;
  for (std::string linha; std::getline(arquivo, linha);) {
    linha = Trim(linha);
    // The last ExecStart= counts, as for systemd's single-command service types.
    if (linha.rfind("ExecStart=", 0) == 0) executavel = SemAspas(Trim(linha.substr(10)));
  }
  return executavel;
}

std::string PastaRuntimeDaUnidade() {
  const char* ambiente = std::getenv("RUNTIME_DIRECTORY");
  // For example, "/run/a:/run/TirselBackup" gives its second entry; with no entry named after the
  // service, /run/<ServiceName> is used.
  if (ambiente && *ambiente)
    for (const std::string& pasta : SplitStringAux(":", ambiente, 0))
      if (fs::path(pasta).filename() == ServiceName) return pasta;
  return "/run/" + std::string(ServiceName);
}

std::string ArquivoInstancia() { return ArquivoInstancia(PastaRuntimeDaUnidade(), UnidadesInstaladas()); }

std::string ArquivoInstancia(const std::string& pastaRuntime, const std::vector<std::string>& unidades) {
  std::error_code erro;
  // A runtime folder that does not exist falls back to the program folder, and so does a unit of
  // another folder.
  if (!pastaRuntime.empty() && fs::is_directory(pastaRuntime, erro) && ProgramaDaUnidade(unidades))
    return pastaRuntime + (pastaRuntime.back() == '/' ? "" : "/") + NomeExecutavel() + ".pid";
  // No separator is added, so PastaExec's own value must supply the trailing delimiter.
  return PastaExec() + NomeExecutavel() + ".pid";
}
