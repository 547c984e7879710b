#include "InstallTree.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "FirebirdDatabase.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

std::string WithSlash(const fs::path& path) {
  std::string text = path.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

void CriaBanco(const std::string& arquivo, const std::vector<std::string>& scripts) {
  if (fs::exists(arquivo)) return;
  // Built under another name first, so a failed run leaves no half-made database behind.
  const std::string temporario = arquivo + ".new";
  fs::remove(temporario);
  try {
    CreateDatabase(temporario, "WIN1252");
    for (const std::string& script : scripts) RunScriptFile(temporario, script);
  } catch (...) {
    fs::remove(temporario);
    throw;
  }
  fs::rename(temporario, arquivo);
}

}  // namespace

InstallTree BuildInstallTree(const std::string& root, const InstallTreeOptions& options) {
  const fs::path base = fs::absolute(root);
  InstallTree tree;
  tree.Root = base.string();
  tree.PastaPrograma = WithSlash(base / options.PastaPrograma);
  tree.PastaBase = WithSlash(base / "Base");
  tree.Executavel = tree.PastaPrograma + "TirselSvcBackup";

  fs::create_directories(tree.PastaPrograma);
  fs::create_directories(tree.PastaBase);
  if (!options.Binario.empty())
    fs::copy_file(options.Binario, tree.Executavel, fs::copy_options::overwrite_existing);
  if (!options.Arquivador.empty())
    fs::copy_file(options.Arquivador, tree.PastaPrograma + "TirselRar", fs::copy_options::overwrite_existing);

  const std::string schema = TIRSEL_SCHEMA_DIR;
  std::vector<std::string> dados{schema + "/DADOS.sql"};
  if (options.LojaDemo) dados.push_back(std::string(TIRSEL_DEMO_DATA_DIR) + "/DemoShop.sql");
  CriaBanco(tree.Dados(), dados);
  CriaBanco(tree.Xml(), {schema + "/XML.sql"});
  return tree;
}

}  // namespace demo
