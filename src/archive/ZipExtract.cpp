#include "archive/ZipExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "archive/LibzipHandles.h"
#include "archive/ZipLayout.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ExtractFailed(const std::string& what, const std::string& name, int error = 0) {
  std::string message = what + " (" + name + ")";
  if (error != 0) message += ": " + std::system_category().message(error);
  throw std::runtime_error(message);
}

struct Entry {
  zip_uint64_t Index;
  std::string Name;
  std::vector<std::string> Segments;  // the path below the destination, "." segments dropped
  bool IsFolder;
  bool IsExecutable;
};

// Refuses every name that could reach outside the destination on this or on a Windows
// system, and links, whose later entries could be written through.
Entry CheckEntry(zip_t* archive, zip_uint64_t index) {
  const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
  if (!rawName) ExtractFailed("Entrada ilegível no arquivo zip", std::to_string(index));
  Entry entry{index, rawName, {}, false, false};
  const std::string& name = entry.Name;
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))))
    ExtractFailed("Entrada com caminho absoluto ou inválido no arquivo zip", name);
  for (std::size_t start = 0; start < name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string segment = name.substr(start, end - start);
    start = end + 1;
    if (segment == "..") ExtractFailed("Entrada fora da pasta de destino no arquivo zip", name);
    if (!segment.empty() && segment != ".") entry.Segments.push_back(segment);
  }

  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) attributes = 0;
  // Unix modes sit in the high half whatever system wrote the entry; DOS archives leave it 0.
  const mode_t mode = static_cast<mode_t>(attributes >> 16);
  if ((mode & S_IFMT) == S_IFLNK) ExtractFailed("Entrada com link simbólico no arquivo zip", name);
  entry.IsFolder = name.back() == '/' || (mode & S_IFMT) == S_IFDIR;
  entry.IsExecutable = system == ZIP_OPSYS_UNIX && (mode & 0111) != 0;
  if (entry.Segments.empty() && !entry.IsFolder) ExtractFailed("Entrada sem nome de arquivo no arquivo zip", name);
  return entry;
}

// Opens (creating) each folder below root, never through a link.
UniqueFd OpenFolder(int rootFd, const std::vector<std::string>& segments, std::size_t count, const std::string& name) {
  UniqueFd folder(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  for (std::size_t i = 0; i < count; ++i) {
    if (::mkdirat(folder.Get(), segments[i].c_str(), 0777) != 0 && errno != EEXIST)
      ExtractFailed("Não foi possível criar a pasta", name, errno);
    UniqueFd next(::openat(folder.Get(), segments[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) ExtractFailed("Não foi possível abrir a pasta", name, errno);
    folder = std::move(next);
  }
  return folder;
}

void Check(const Result& result) {
  if (!result) throw std::runtime_error(result.Message());
}

// Streams the entry into an AtomicFile beside its target, made through the folder's
// descriptor (never through a path, so never through a link) and synced; the caller
// renames it over a file of the same name. The mode is the rules' own, or the archive's
// less the umask, as unzip makes it. folderName names the folder in messages. written
// counts the bytes of the whole extraction against the rules' limit.
AtomicFile ExtractFile(zip_t* archive, const Entry& entry, int folderFd, const std::string& folderName,
                       const ZipRegras& rules, std::uint64_t& written) {
  AtomicFile file;
  if (rules.Modo != 0)
    Check(file.Create(folderFd, entry.Segments.back(), rules.Modo, folderName, ModeRule::Exact));
  else
    Check(file.Create(folderFd, entry.Segments.back(), entry.IsExecutable ? 0777 : 0666, folderName,
                      ModeRule::LessUmask));
  LibzipEntry source(zip_fopen_index(archive, entry.Index, 0));
  if (!source) ExtractFailed(std::string("Não foi possível ler a entrada: ") + zip_strerror(archive), entry.Name);
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const zip_int64_t n = zip_fread(source.get(), buffer.data(), buffer.size());
    if (n < 0) ExtractFailed(std::string("Não foi possível ler a entrada: ") + zip_file_strerror(source.get()), entry.Name);
    if (n == 0) break;
    written += static_cast<std::uint64_t>(n);
    if (rules.LimiteBytes != 0 && written > rules.LimiteBytes)
      ExtractFailed("Arquivo zip excede o limite de " + std::to_string(rules.LimiteBytes) + " bytes extraídos", entry.Name);
    Check(file.Write(buffer.data(), static_cast<std::size_t>(n)));
  }
  return file;
}

// libzip found the central directory the layout was read from: the same entries, each
// with the same compressed size and CRC.
void CheckSameLayout(zip_t* archive, const std::vector<ZipLayoutEntry>& layout, const std::string& arquivo) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  bool same = count >= 0 && static_cast<std::uint64_t>(count) == layout.size();
  for (std::size_t i = 0; same && i < layout.size(); ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    same = zip_stat_index(archive, i, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE) != 0 &&
           (stat.valid & ZIP_STAT_CRC) != 0 && stat.comp_size == layout[i].CompressedBytes &&
           stat.crc == layout[i].Crc32;
  }
  if (!same) ExtractFailed("Diretório central do arquivo zip inconsistente", arquivo);
}

// The folder below the destination that holds the entry, for messages.
std::string FolderName(const std::string& destination, const Entry& entry) {
  std::string name = destination;
  for (std::size_t i = 0; i + 1 < entry.Segments.size(); ++i) name += entry.Segments[i] + "/";
  return name;
}

std::string DestinationOf(const std::string& arquivo, const std::string& destino) {
  if (!destino.empty()) return WithDelim(destino);
  const std::string folder = fs::path(arquivo).parent_path().string();
  return WithDelim(folder.empty() ? "." : folder);
}

// Extracts the entries the rules accept; their names in archive order, and the skipped
// ones in skipped. Without an acceptance rule each file is published as soon as it is
// written; with one, all of them once the last is written.
std::vector<std::string> Extract(const std::string& arquivo, const std::string& destination, const ZipRegras& rules,
                                 std::vector<std::string>& skipped) {
  const std::vector<ZipLayoutEntry> layout = ReadZipLayout(arquivo, rules.LimiteEntradas);
  int error = 0;
  LibzipArchive archive(zip_open(arquivo.c_str(), ZIP_RDONLY, &error));
  if (!archive) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    const std::string message = zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    ExtractFailed("Não foi possível abrir o arquivo zip: " + message, arquivo);
  }

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  CheckSameLayout(archive.get(), layout, arquivo);
  std::vector<Entry> entries;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    if (rules.Aceita) {
      const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
      const std::string name = rawName ? rawName : "";
      if (!rules.Aceita(static_cast<std::size_t>(i), name)) {
        skipped.push_back(name);
        continue;
      }
    }
    entries.push_back(CheckEntry(archive.get(), index));
  }

  std::error_code ec;
  fs::create_directories(destination, ec);
  const UniqueFd root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) ExtractFailed("Não foi possível abrir a pasta de destino", destination, errno);

  const bool together = static_cast<bool>(rules.Aceita);
  std::vector<AtomicFile> pending;
  std::uint64_t written = 0;
  std::vector<std::string> names;
  for (const Entry& entry : entries) {
    names.push_back(entry.Name);
    if (entry.IsFolder) {
      OpenFolder(root.Get(), entry.Segments, entry.Segments.size(), entry.Name);
    } else {
      const UniqueFd folder = OpenFolder(root.Get(), entry.Segments, entry.Segments.size() - 1, entry.Name);
      AtomicFile file = ExtractFile(archive.get(), entry, folder.Get(), FolderName(destination, entry), rules, written);
      if (together)
        pending.push_back(std::move(file));
      else
        Check(file.Commit(OnExisting::Replace));
    }
  }
  for (AtomicFile& file : pending) Check(file.Commit(OnExisting::Replace));
  return names;
}

bool FirstInPlace(const std::string& arquivo, const std::string& destination, bool autoDelete,
                  const std::vector<std::string>& lista) {
  std::error_code ec;
  const bool found = !lista.empty() && fs::exists(destination + lista.front(), ec);
  if (found && autoDelete) fs::remove(arquivo, ec);
  return found;
}

}  // namespace

bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool /*autoDelete*/) {
  try {
    std::vector<std::string> skipped;
    Extract(arquivo, DestinationOf(arquivo, destino), {}, skipped);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool autoDelete,
               std::vector<std::string>& lista) {
  const std::string destination = DestinationOf(arquivo, destino);
  lista.clear();
  std::vector<std::string> skipped;
  lista = Extract(arquivo, destination, {}, skipped);
  return FirstInPlace(arquivo, destination, autoDelete, lista);
}

bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool autoDelete,
               std::vector<std::string>& lista, const ZipRegras& regras, std::vector<std::string>& ignoradas) {
  const std::string destination = DestinationOf(arquivo, destino);
  lista.clear();
  ignoradas.clear();
  lista = Extract(arquivo, destination, regras, ignoradas);
  return FirstInPlace(arquivo, destination, autoDelete, lista);
}
