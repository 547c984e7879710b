/*
 * Builds an archive in two passes over the file list: every bare name is checked first, then a
 * ZipStreamWriter is opened at the path, each file is added in the given order, and the writer is
 * committed. Any failure returns early without reaching Commit. WriteZipArchive wraps the whole
 * run so that an exception also ends as false with a message in error.
 */
#include "archive/ZipArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <set>
#include <system_error>

#include "archive/ErrorOut.h"
#include "archive/ZipStreamWriter.h"
#include "common/UniqueFd.h"

namespace {

// A path ending in "/" yields an empty name, which CheckNames refuses; "dir/a.txt" gives "a.txt"
// and "a.txt" stays as it is.
std::string BareName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Appends one file as an entry under its bare name, with the file's time.
bool AddFile(ZipStreamWriter& writer, const std::string& path, std::string& error) {
  // The mode and size are taken by fstat on the descriptor that is then read, so they belong to
  // the file actually archived; errno here is from whichever of open or fstat failed.
  const UniqueFd input(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!input || fstat(input.Get(), &status) != 0)
    return Failed(error, "Não foi possível abrir o arquivo (" + path + "): " + std::system_category().message(errno));
  // Folders, devices and pipes are refused, since st_size is passed to Add as the entry's length.
  if (!S_ISREG(status.st_mode)) return Failed(error, "Não é um arquivo comum (" + path + ")");
  return writer.Add(BareName(path), input.Get(), static_cast<std::uint64_t>(status.st_size), status.st_mtime, error);
}

// Runs before the archive is opened, so "data/x" and "logs/x", which both become "x", fail before
// anything is written.
bool CheckNames(const std::vector<std::string>& files, std::string& error) {
  std::set<std::string> names;
  for (const std::string& path : files) {
    const std::string name = BareName(path);
    if (name.empty() || name == "." || name == "..") return Failed(error, "Não é um arquivo comum (" + path + ")");
    if (!names.insert(name).second)
      return Failed(error, "Dois arquivos com o mesmo nome no arquivo zip (" + name + ")");
  }
  return true;
}

bool WriteArchive(const std::string& archivePath, const std::vector<std::string>& files, std::string& error,
                  const ZipOptions& options) {
  // Name checks come first so that a refused list never opens the output.
  if (!CheckNames(files, error)) return false;
  ZipStreamWriter writer(archivePath, options);
  if (!writer.Open(error)) return false;
  for (const std::string& file : files)
    if (!AddFile(writer, file, error)) return false;
  return writer.Commit(error);
}

}  // namespace

bool WriteZipArchive(const std::string& archivePath, const std::vector<std::string>& files, std::string& error,
                     const ZipOptions& options) {
  // Cleared so that a true result leaves error empty.
  error.clear();
  try {
    return WriteArchive(archivePath, files, error, options);
  } catch (const std::exception& e) {
    // Out of memory or no thread to be had; the output file's destructor has removed
    // the temporary file by now.
    error = std::string("Não foi possível gravar o arquivo zip (") + archivePath + "): " + e.what();
    return false;
  }
}
