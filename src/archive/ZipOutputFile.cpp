#include "archive/ZipOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// Dirty pages are handed to the disk every few MiB rather than all at the final fsync,
// so that sync costs little and the page cache does not fill with one archive.
constexpr std::uint64_t kWritebackStepBytes = 8 * 1024 * 1024;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ZipOutputFile::ZipOutputFile(std::string targetPath) : FTargetPath(std::move(targetPath)) {
  FBuffer.reserve(kBufferBytes);
}

ZipOutputFile::~ZipOutputFile() {
  if (FFd >= 0) close(FFd);
  if (!FCommitted && !FTemporaryPath.empty()) unlink(FTemporaryPath.c_str());
}

bool ZipOutputFile::Fail(const std::string& what, const std::string& name) {
  if (FError.empty()) FError = what + " (" + name + "): " + std::system_category().message(errno);
  return false;
}

bool ZipOutputFile::Open() {
  if (!FError.empty()) return false;
  std::string name = FTargetPath + ".tmp-XXXXXX";
  // O_CLOEXEC: the service starts child processes that must not inherit the archive.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Fail("Não foi possível criar o arquivo temporário", name);
  FFd = fd;
  FTemporaryPath = name;
  // mkostemp already uses 0600; stated here so the archive's mode never depends on it.
  if (fchmod(FFd, S_IRUSR | S_IWUSR) != 0)
    return Fail("Não foi possível ajustar as permissões do arquivo", FTemporaryPath);
  return true;
}

bool ZipOutputFile::WriteAll(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(FFd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Fail("Não foi possível gravar o arquivo", FTemporaryPath);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ZipOutputFile::Flush() {
  if (!FError.empty() || FFd < 0) return false;
  if (FBuffer.empty()) return true;
  const bool written = WriteAll(FBuffer.data(), FBuffer.size());
  FBuffer.clear();
  if (written) StartWriteback();
  return written;
}

// Only starts the disk writes; durability comes from Commit's fsync. Callers have no
// buffered bytes left, so FOffset is the file's own size here.
void ZipOutputFile::StartWriteback() {
  if (FOffset - FWritebackFrom < kWritebackStepBytes) return;
  sync_file_range(FFd, static_cast<off_t>(FWritebackFrom), static_cast<off_t>(FOffset - FWritebackFrom),
                  SYNC_FILE_RANGE_WRITE);
  FWritebackFrom = FOffset;
}

bool ZipOutputFile::Write(const void* data, std::size_t size) {
  if (!FError.empty() || FFd < 0) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (FBuffer.size() + size > kBufferBytes && !Flush()) return false;
  FOffset += size;
  if (size < kBufferBytes) {
    FBuffer.insert(FBuffer.end(), bytes, bytes + size);
    return true;
  }
  // Compressed chunks are large enough to go to the file without a copy.
  if (!WriteAll(bytes, size)) return false;
  StartWriteback();
  return true;
}

bool ZipOutputFile::PatchAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!Flush()) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = pwrite(FFd, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Fail("Não foi possível gravar o arquivo", FTemporaryPath);
    bytes += written;
    offset += static_cast<std::uint64_t>(written);
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ZipOutputFile::Commit() {
  if (!Flush()) return false;
  if (fsync(FFd) != 0) return Fail("Não foi possível sincronizar o arquivo", FTemporaryPath);
  const int fd = std::exchange(FFd, -1);
  // close can report a write-back failure that write did not (NFS, quota).
  if (close(fd) != 0) return Fail("Não foi possível fechar o arquivo", FTemporaryPath);
  if (rename(FTemporaryPath.c_str(), FTargetPath.c_str()) != 0)
    return Fail("Não foi possível renomear o arquivo", FTemporaryPath + " -> " + FTargetPath);
  FCommitted = true;
  SyncFolder();
  return true;
}

// Makes the rename itself durable. The archive is already whole under its name when this
// runs, so a failure here is not reported: it could only lose the rename on a power cut,
// and there is nothing better to do about it than to keep the archive.
void ZipOutputFile::SyncFolder() {
  const int fd = open(FolderOf(FTargetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
