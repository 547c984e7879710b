/*
 * Decides whether a path lies in allowed folders and whether it is restricted. Both questions
 * resolve the path to its real form first, which follows symlinks and removes "..". Containment is
 * a prefix test on path elements. A path counts as restricted when it is a database file, an .ini
 * in the program folder, inside Log, Temp or the base folder, or inside a Backup folder of the
 * user's documents. PastasPermitidas turns a ";"-separated parameter into the folder list and
 * falls back to the documents folder.
 */
#include "commands/PastaPermitida.h"

#include <algorithm>
#include <filesystem>

#include "common/TextHelpers.h"
#include "runtime/Folders.h"

namespace fs = std::filesystem;

namespace {

// The real path, or empty when it cannot be worked out.
fs::path CaminhoReal(const std::string& caminho) {
  std::error_code erro;
  // absolute then weakly_canonical resolves the symlinks of existing parts and normalises the rest
  // lexically; an error gives an empty path, which callers treat as not allowed.
  fs::path real = fs::weakly_canonical(fs::absolute(caminho, erro), erro);
  if (erro) return {};
  return real;
}

// The folder's real path without the empty element a trailing "/" leaves.
fs::path PastaReal(const std::string& pasta) {
  fs::path real = CaminhoReal(pasta);
  // "/a/b/" resolves to "/a/b/" with an empty last element; dropping it gives "/a/b".
  if (!real.empty() && real.filename().empty()) real = real.parent_path();
  return real;
}

// Compared element by element, so "/data/docs" does not contain "/data/docs2/x" as a plain string
// prefix would.
bool Contem(const fs::path& pasta, const fs::path& arquivo) {
  auto a = arquivo.begin();
  for (auto p = pasta.begin(); p != pasta.end(); ++p, ++a) {
    // A trailing "/" leaves an empty last element in the folder's path.
    if (p->empty() && std::next(p) == pasta.end()) break;
    if (a == arquivo.end() || *a != *p) return false;
  }
  // The file must have at least one element past the folder: a folder does not contain itself.
  return a != arquivo.end();
}

std::string ExtensaoMinuscula(const fs::path& arquivo) {
  std::string extensao = arquivo.extension().string();
  std::transform(extensao.begin(), extensao.end(), extensao.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extensao;
}

// The backups of the documents folder: "Backup/" in it, or in a company's folder of it.
bool EmPastaDeBackup(const fs::path& documentos, const fs::path& real) {
  if (documentos.empty() || !Contem(documentos, real)) return false;
  const fs::path relativo = real.lexically_relative(documentos);
  int nivel = 0;
  // Only the first two parts before the file name are checked: "Backup/x.fdb" and
  // "Empresa/Backup/x" match, "A/B/Backup/x" does not, and a file named "Backup" does not.
  for (auto parte = relativo.begin(); parte != relativo.end() && std::next(parte) != relativo.end() && nivel < 2;
       ++parte, ++nivel)
    if (*parte == "Backup") return true;
  return false;
}

}  // namespace

bool ArquivoEmPastaPermitida(const std::string& arquivo, const std::vector<std::string>& pastas) {
  if (Blank(arquivo)) return false;
  const fs::path real = CaminhoReal(arquivo);
  if (real.empty()) return false;
  for (const std::string& pasta : pastas) {
    // Blank entries, and entries whose real path cannot be worked out, are skipped.
    if (Blank(pasta)) continue;
    const fs::path raiz = CaminhoReal(pasta);
    if (!raiz.empty() && Contem(raiz, real)) return true;
  }
  return false;
}

bool ArquivoRestrito(const std::string& arquivo) {
  if (Blank(arquivo)) return false;
  const fs::path real = CaminhoReal(arquivo);
  if (real.empty()) return false;
  const std::string extensao = ExtensaoMinuscula(real);
  // Checked case-insensitively, so "DADOS.FDB" is restricted wherever it lies.
  if (extensao == ".fdb" || extensao == ".fbk") return true;
  const fs::path programa = PastaReal(PastaExec());
  // An .ini is restricted only directly in the program folder, not below it.
  if (extensao == ".ini" && real.parent_path() == programa) return true;
  for (const fs::path& pasta : {programa / "Log", programa / "Temp", PastaReal(PastaBase())})
    if (Contem(pasta, real)) return true;
  return EmPastaDeBackup(PastaReal(PastaUsuarioDocumentos()), real);
}

std::vector<std::string> PastasPermitidas(const std::string& parametro) {
  std::vector<std::string> pastas;
  // "a; ;b" gives "a" and "b"; when nothing is left, the user's documents folder is the only
  // entry.
  for (const std::string& parte : SplitStringAux(";", parametro, 0)) {
    const std::string pasta = Trim(parte);
    if (!pasta.empty()) pastas.push_back(pasta);
  }
  if (pastas.empty()) pastas.push_back(PastaUsuarioDocumentos());
  return pastas;
}
