#include "InstallTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "DatabaseTemplates.h"
#include "common/AtomicFile.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

std::string WithSlash(const fs::path& path) {
  std::string text = path.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

void Confere(const Result& resultado) {
  if (!resultado) throw std::runtime_error(resultado.Message());
}

// A program copied into the tree with the original's mode, replacing the one there whole
// (also while that one runs).
void CopiaPrograma(const std::string& origem, const std::string& destino) {
  const UniqueFd entrada(::open(origem.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat estado {};
  if (!entrada || ::fstat(entrada.Get(), &estado) != 0)
    Confere(Result::Fail("Não foi possível ler " + origem, errno));
  AtomicFile copia;
  Confere(copia.Create(destino, estado.st_mode & 07777));
  Confere(copia.CopyFrom(entrada.Get(), origem));
  Confere(copia.Commit(OnExisting::Replace));
}

void CriaBanco(const std::string& arquivo, const std::vector<std::string>& scripts, const std::string& pastaModelos) {
  if (fs::exists(arquivo)) return;
  // Built under a temporary name first (Firebird creates the file itself, with its own
  // mode), so a failed run leaves no half-made database behind; synced and renamed whole.
  AtomicFile banco;
  Confere(banco.Create(arquivo, 0600));
  Confere(banco.Vacate());
  CreateDatabaseFromScripts(banco.Path(), scripts, pastaModelos);
  Confere(banco.Commit(OnExisting::Replace));
}

}  // namespace

InstallTree BuildInstallTree(const std::string& root, const InstallTreeOptions& options) {
  const fs::path base = fs::absolute(root);
  InstallTree tree;
  tree.Root = base.string();
  tree.PastaPrograma = WithSlash(base / options.PastaPrograma);
  tree.PastaBase = WithSlash(base / "Base");
  tree.Executavel = tree.PastaPrograma + "TirselSvcBackup";
  tree.Tarefa = tree.PastaPrograma + "TirselTarefa";

  fs::create_directories(tree.PastaPrograma);
  fs::create_directories(tree.PastaBase);
  if (!options.Binario.empty()) CopiaPrograma(options.Binario, tree.Executavel);
  if (!options.Arquivador.empty()) CopiaPrograma(options.Arquivador, tree.PastaPrograma + "TirselRar");
  if (!options.Tarefa.empty()) CopiaPrograma(options.Tarefa, tree.Tarefa);

  const std::string schema = TIRSEL_SCHEMA_DIR;
  std::vector<std::string> dados{schema + "/DADOS.sql"};
  if (options.LojaDemo) dados.push_back(std::string(TIRSEL_DEMO_DATA_DIR) + "/DemoShop.sql");
  CriaBanco(tree.Dados(), dados, options.PastaModelos);
  CriaBanco(tree.Xml(), {schema + "/XML.sql"}, options.PastaModelos);
  CriaBanco(tree.One(), {schema + "/ONE.sql"}, options.PastaModelos);
  return tree;
}

}  // namespace demo
