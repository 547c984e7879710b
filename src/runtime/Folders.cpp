/*
 * Derives the program's folders from the executable's path, which a caller may override through a
 * mutex-guarded string. It finds the user's home and documents folders from the environment, the
 * password database or the XDG user-dirs file. When a user folder is not found, the functions fall
 * back to EXECUCAO keys of Config.ini, asking ParametroIni to add a missing key, and finally to
 * folders beside the executable.
 */
#include "runtime/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "runtime/ConfigIni.h"
#include "runtime/Log.h"

namespace fs = std::filesystem;

namespace {

std::mutex& ExecutavelMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& ExecutavelDefinido() {
  static std::string path;
  return path;
}

std::string HomeFolder() {
  // HOME wins even when it differs from the password entry, and an empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// The documents folder of the XDG user-dirs convention: the environment first, then
// ~/.config/user-dirs.dirs. Only a folder that exists counts.
std::string XdgDocumentsFolder(const std::string& home) {
  std::string folder;
  if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env) {
    folder = env;
  } else if (!home.empty()) {
    std::ifstream in(home + "/.config/user-dirs.dirs");
    // Every matching line is taken, so the last one in the file wins, and a line without a closing
    // quote keeps the rest of the line.
    for (std::string line; std::getline(in, line);) {
      const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
      if (line.rfind(prefix, 0) != 0 || line.size() <= prefix.size()) continue;
      folder = line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size());
      // Only a leading "$HOME" is expanded, its five characters replaced by the home path:
      // "$HOME/Docs" with home "/home/u" gives "/home/u/Docs".
      if (folder.rfind("$HOME", 0) == 0) folder = home + folder.substr(5);
    }
  }
  // A documents folder equal to the home folder means the user has none of its own.
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec) || fs::equivalent(folder, home, ec)) return {};
  return folder;
}

}  // namespace

std::string ExecutavelPath() {
  {
    std::lock_guard lock(ExecutavelMutex());
    // The lock covers only the override. Reading /proc/self/exe needs none, and a link that cannot
    // be read gives empty text.
    if (!ExecutavelDefinido().empty()) return ExecutavelDefinido();
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

void DefineExecutavel(const std::string& path) {
  std::lock_guard lock(ExecutavelMutex());
  ExecutavelDefinido() = path;
}

std::string NomeExecutavel() { return fs::path(ExecutavelPath()).stem().string(); }

std::string PastaExec() { return WithDelim(fs::path(ExecutavelPath()).parent_path().string()); }

std::string PastaBase() {
  // The parent of "/" is "/" itself, so an executable at the root gives "/Base/".
  const fs::path parent = fs::weakly_canonical(fs::path(PastaExec()) / "..");
  return WithDelim(parent.string()) + "Base/";
}

std::string DiscoRaiz() { return fs::path(PastaExec()).root_path().string(); }

std::string TempDir() {
  const std::string path = PastaExec() + "Temp/";
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path))
    AdicionaLog("-Não foi possível criar o diretório temporário. (" + path + ");");
  return path;
}

std::string PastaExecArquivos() { return PastaExec() + "Arquivos/"; }

std::string PastaExecTempDownload() { return PastaExec() + "Temp/Download/"; }

std::string GetSpecialFolderPath(TSpecialFolder folder) {
  const std::string home = HomeFolder();
  switch (folder) {
    case TSpecialFolder::Perfil: return home;
    case TSpecialFolder::Documentos: return XdgDocumentsFolder(home);
  }
  return {};
}

std::string PastaUsuario() {
  std::string path = WithDelim(GetSpecialFolderPath(TSpecialFolder::Perfil));
  // With criar set, a missing key is written empty for the operator to fill in, and the empty
  // result is kept.
  if (path.empty()) path = WithDelim(ParametroIni("EXECUCAO", "PastaUsuario", "", true));
  return path;
}

std::string PastaUsuarioDocumentos() {
  std::string path = WithDelim(GetSpecialFolderPath(TSpecialFolder::Documentos));
  if (path.empty()) path = WithDelim(ParametroIni("EXECUCAO", "PastaUsuarioDocumentos", "", true));
  if (path.empty()) path = PastaExecArquivos();
  return path;
}

std::string PastaUsuarioDownloads() {
  std::string path;
  // The service executables have no interactive user whose downloads folder would fit.
  if (NomeExecutavel().compare(0, 9, "TirselSvc") != 0) {
    const std::string profile = WithDelim(GetSpecialFolderPath(TSpecialFolder::Perfil));
    path = profile.empty() ? WithDelim(ParametroIni("EXECUCAO", "PastaUsuarioDownloads", "", true))
                           : profile + "Downloads/";
  } else {
    path = WithDelim(ParametroIni("EXECUCAO", "PastaUsuarioDownloads", "", true));
  }
  // The last resort lies under the executable's folder and is not created here.
  if (path.empty()) path = PastaExecTempDownload();
  return path;
}
