#include "commands/PastaPermitida.h"

#include <filesystem>

#include "common/TextHelpers.h"
#include "runtime/Folders.h"

namespace fs = std::filesystem;

namespace {

// The real path, or empty when it cannot be worked out.
fs::path CaminhoReal(const std::string& caminho) {
  std::error_code erro;
  fs::path real = fs::weakly_canonical(fs::absolute(caminho, erro), erro);
  if (erro) return {};
  return real;
}

bool Contem(const fs::path& pasta, const fs::path& arquivo) {
  auto a = arquivo.begin();
  for (auto p = pasta.begin(); p != pasta.end(); ++p, ++a) {
    // A trailing "/" leaves an empty last element in the folder's path.
    if (p->empty() && std::next(p) == pasta.end()) break;
    if (a == arquivo.end() || *a != *p) return false;
  }
  return a != arquivo.end();
}

}  // namespace

bool ArquivoEmPastaPermitida(const std::string& arquivo, const std::vector<std::string>& pastas) {
  if (Blank(arquivo)) return false;
  const fs::path real = CaminhoReal(arquivo);
  if (real.empty()) return false;
  for (const std::string& pasta : pastas) {
    if (Blank(pasta)) continue;
    const fs::path raiz = CaminhoReal(pasta);
    if (!raiz.empty() && Contem(raiz, real)) return true;
  }
  return false;
}

std::vector<std::string> PastasPermitidas(const std::string& parametro) {
  std::vector<std::string> pastas;
  for (const std::string& parte : SplitStringAux(";", parametro, 0)) {
    const std::string pasta = Trim(parte);
    if (!pasta.empty()) pastas.push_back(pasta);
  }
  if (pastas.empty()) pastas.push_back((fs::path(PastaExec()) / "..").string());
  return pastas;
}
