/*
 * Keeps the fixed table of managed executables and matches names against it, ignoring folder,
 * letter case and a trailing ".exe" or ".zip". It also finds a managed file in a folder, with or
 * without its ".exe".
 */
#include "commands/ArquivosGerenciados.h"

#include <filesystem>

#include "common/Utf8Text.h"

namespace {

// A case-insensitive ".exe" is stripped only when something comes before it, so ".exe" alone stays
// as it is.
std::string SemExe(const std::string& nome) {
  const std::string maiusculo = UpperCase(nome);
  if (maiusculo.size() > 4 && maiusculo.compare(maiusculo.size() - 4, 4, ".EXE") == 0)
    return nome.substr(0, nome.size() - 4);
  return nome;
}

}  // namespace

const std::vector<TArquivoGerenciado>& ArquivosGerenciados() {
  // Built once, on the first call, and returned by reference for the rest of the program.
  static const std::vector<TArquivoGerenciado> arquivos = {
      {"qrMain.exe", "TFrmInicio", ""},
      {"qrUpdate.exe", "TFormUpdate", ""},
      {"qrInstall.exe", "TFrmInstall", ""},
      {"TirselSvcArquivo.exe", "", "TirselArquivo"},
      {"TirselSvcBackup.exe", "", "TirselBackup"},
      {"TirselSvcRegistro.exe", "", "TirselRegistro"},
  };
  return arquivos;
}

std::optional<TArquivoGerenciado> ArquivoGerenciado(const std::string& nome) {
  std::string base = std::filesystem::path(nome).filename().string();
  const std::string maiusculo = UpperCase(base);
  // ".zip" is dropped before ".exe", so "QRMAIN.EXE.ZIP" denotes qrMain.exe; a bare ".zip" stays
  // and matches nothing.
  if (maiusculo.size() > 4 && maiusculo.compare(maiusculo.size() - 4, 4, ".ZIP") == 0)
    base = base.substr(0, base.size() - 4);
  const std::string procurado = UpperCase(SemExe(base));
  // A path ending in a separator has an empty file name, and it matches nothing.
  if (procurado.empty()) return std::nullopt;
  for (const TArquivoGerenciado& arquivo : ArquivosGerenciados())
    if (UpperCase(SemExe(arquivo.Nome)) == procurado) return arquivo;
  return std::nullopt;
}

std::string CaminhoGerenciado(const std::string& pasta, const std::string& nome) {
  std::error_code erro;
  // pasta is joined as it is, so it must end in a separator; an error while checking counts as
  // absent.
  if (std::filesystem::exists(pasta + nome, erro)) return pasta + nome;
  const std::string semExe = pasta + SemExe(nome);
  if (std::filesystem::exists(semExe, erro)) return semExe;
  return pasta + nome;
}
