/*
 * Opens one archive through libzip with consistency checking, lists its file entries with their
 * stated sizes, and later streams any entry's inflated bytes to a sink in 256 KiB pieces. The
 * libzip handle is held in the Archive struct behind a unique_ptr, so the header needs only its
 * declaration and the handle is discarded whenever the object or a half-built one goes away.
 */
#include "archive/ZipEntryReader.h"

#include <zip.h>

#include <stdexcept>

#include "archive/LibzipHandles.h"

namespace {

// Every failure becomes std::runtime_error with the subject in parentheses.
[[noreturn]] void ReadFailed(const std::string& what, const std::string& name) {
  throw std::runtime_error(what + " (" + name + ")");
}

}  // namespace

struct ZipEntryReader::Archive {
  zip_t* Handle = nullptr;
  // zip_discard closes without writing anything back, which fits an archive opened read-only.
  ~Archive() {
    if (Handle) zip_discard(Handle);
  }
};

// FArchive exists before the handle is stored, so a throw from the entry loop still destroys it
// and closes the handle.
ZipEntryReader::ZipEntryReader(const std::string& archive) : FPath(archive), FArchive(std::make_unique<Archive>()) {
  int error = 0;
  // ZIP_CHECKCONS: an archive whose central directory disagrees with its local headers is
  // refused here rather than read halfway.
  FArchive->Handle = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!FArchive->Handle) {
    zip_error_t zipError;
    // Turns libzip's open error code into readable text for the message.
    zip_error_init_with_code(&zipError, error);
    const std::string message = zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    ReadFailed("Não foi possível abrir o arquivo zip: " + message, archive);
  }
  // A negative count on error makes the loop run zero times.
  const zip_int64_t count = zip_get_num_entries(FArchive->Handle, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(FArchive->Handle, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name)
      ReadFailed("Entrada ilegível no arquivo zip", archive);
    const std::string name = stat.name;
    // Names ending in "/" are folders and are left out of Entries.
    if (name.empty() || name.back() == '/') continue;
    // The size is 0 when libzip does not report one.
    FEntries.push_back({name, (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0});
  }
}

ZipEntryReader::~ZipEntryReader() = default;

void ZipEntryReader::Read(const std::string& name, const Sink& sink) const {
  const zip_int64_t index = zip_name_locate(FArchive->Handle, name.c_str(), 0);
  if (index < 0) ReadFailed("Entrada não encontrada no arquivo zip " + FPath, name);
  // libzip checks the CRC-32 once the last byte is read, and reports a mismatch then.
  const LibzipEntry file(
      zip_fopen_index(FArchive->Handle, static_cast<zip_uint64_t>(index), 0));
  if (!file) ReadFailed(std::string("Não foi possível ler a entrada: ") + zip_strerror(FArchive->Handle), name);
  std::vector<unsigned char> buffer(256 * 1024);
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) ReadFailed(std::string("Não foi possível ler a entrada: ") + zip_file_strerror(file.get()), name);
    // Zero bytes read marks the end of the entry.
    if (n == 0) break;
    sink(buffer.data(), static_cast<std::size_t>(n));
  }
}
