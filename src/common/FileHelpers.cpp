/*
 * Filesystem and small utility helpers: recursive folder deletion, file existence and size probes,
 * name and extension trimming, Base64 of a whole file, a sleep, and appending to a file list.
 * DeleteDir checks the path with lstat and hands an opened descriptor to EmptyFolder. EmptyFolder
 * recurses by descriptor and reports whether everything inside went, and only then is the folder
 * itself removed.
 */
#include "common/FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <chrono>
#include <thread>
#include <utility>

#include "common/Base64.h"
#include "common/UniqueFd.h"

namespace {

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// Works through descriptors opened with O_NOFOLLOW, so a folder swapped for a link while
// we work cannot lead the deletion elsewhere. True when the folder is empty afterwards.
bool EmptyFolder(UniqueFd folder, dev_t device) {
  // If fdopendir fails, folder still owns the descriptor and closes it on return.
  DIR* dir = ::fdopendir(folder.Get());
  if (!dir) return false;
  // The listing owns the descriptor from here on; closedir closes it.
  const int folderFd = folder.Release();
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that vanished or cannot be examined counts as left behind, so the parent is not
    // removed either.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      empty = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // A mount point belongs to another file system: neither it nor its content is ours.
      UniqueFd child(st.st_dev == device
                         ? ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                         : -1);
      // Order matters: the child is emptied first and removed only when that worked; a mount point
      // gets a -1 descriptor, stops here and keeps its parents too.
      if (!child || !EmptyFolder(std::move(child), device) || ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0)
        empty = false;
    } else if (IsReadOnly(st) || ::unlinkat(folderFd, name.c_str(), 0) != 0) {
      // A read-only regular file is never unlinked and marks every folder above it as not empty.
      empty = false;
    }
  }
  ::closedir(dir);
  return empty;
}

}  // namespace

void DeleteDir(const std::string& pasta) {
  if (pasta.empty()) return;
  std::string path = pasta;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  // lstat, not stat, so a path naming a link is seen as the link itself; a missing path leaves
  // nothing to do.
  if (::lstat(path.c_str(), &st) != 0) return;
  // A regular file or any other non-folder is left untouched; only a link is removed, as a link.
  if (!S_ISDIR(st.st_mode)) {
    if (S_ISLNK(st.st_mode)) ::unlink(path.c_str());
    return;
  }
  UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // The folder itself goes only when EmptyFolder reports it empty; a read-only file two levels
  // down keeps both levels.
  if (folder && EmptyFolder(std::move(folder), st.st_dev)) ::rmdir(path.c_str());
}

bool ArquivoExiste(const std::string& caminho) {
  std::error_code ec;
  // The error_code overload keeps this from throwing; any error reads as false.
  return std::filesystem::is_regular_file(caminho, ec);
}

std::int64_t TamanhoArquivo(const std::string& arquivo) {
  struct stat st {};
  // stat follows links, so a link to a regular file gives the target's size.
  if (arquivo.empty() || ::stat(arquivo.c_str(), &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
}

std::string NameOnly(const std::string& arquivo) {
  const std::size_t slash = arquivo.rfind('/');
  const std::size_t dot = arquivo.rfind('.');
  // A dot before the last slash belongs to a folder name: "a.b/c" stays "a.b/c".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return arquivo;
  return arquivo.substr(0, dot);
}

std::string ExtractFileNameOnly(const std::string& caminho) {
  const std::size_t slash = caminho.rfind('/');
  std::string name = slash == std::string::npos ? caminho : caminho.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name;
  const std::string extension = name.substr(dot);
  // The extension is removed at its first occurrence in the name: "a.txt.b.txt" gives "a.b.txt",
  // and ".bashrc" gives "".
  return name.erase(name.find(extension), extension.size());
}

std::string FileToBase64(const std::string& arquivo) {
  const UniqueFd fd(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  Base64Encoder encoder;
  char buffer[49152];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n > 0) {
      encoder.Add(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // End of file (0) is success; any other read error stops the loop with ok false.
      ok = n == 0;
      break;
    }
  }
  std::string text = encoder.Finish();
  // A file read only in part would be sent as if whole.
  return ok ? text : std::string();
}

void Wait(int milissegundos) {
  if (milissegundos > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

void TArquivosAdd(TArquivos& arquivos, const std::string& nome, const std::string& caminho, TDateTime dataHora,
                  const std::string& versao, const std::string& file64) {
  // The parameters come as name, folder, date, version, content, which is not the field order of
  // TArquivo.
  arquivos.push_back(TArquivo{nome, caminho, versao, dataHora, file64});
}
