#include "archive/ZipOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// Dirty pages are handed to the disk every few MiB rather than all at the final fsync,
// so that sync costs little and the page cache does not fill with one archive.
constexpr std::uint64_t kWritebackStepBytes = 8 * 1024 * 1024;

}  // namespace

ZipOutputFile::ZipOutputFile(std::string targetPath) : FTargetPath(std::move(targetPath)) {
  FBuffer.reserve(kBufferBytes);
}

// The AtomicFile removes the temporary file unless it was committed.
ZipOutputFile::~ZipOutputFile() = default;

bool ZipOutputFile::Fail(const std::string& what, const std::string& name) {
  if (FError.empty()) FError = what + " (" + name + "): " + std::system_category().message(errno);
  return false;
}

bool ZipOutputFile::Fail(const Result& failure) {
  if (FError.empty()) FError = failure.Message();
  return false;
}

bool ZipOutputFile::Open() {
  if (!FError.empty()) return false;
  // O_CLOEXEC: the service starts child processes that must not inherit the archive.
  if (const Result created = FFile.Create(FTargetPath, S_IRUSR | S_IWUSR); !created) return Fail(created);
  return true;
}

bool ZipOutputFile::WriteAll(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(FFile.Fd(), data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Fail("Não foi possível gravar o arquivo", FFile.Path());
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ZipOutputFile::Flush() {
  if (!FError.empty() || FFile.Fd() < 0) return false;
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
  sync_file_range(FFile.Fd(), static_cast<off_t>(FWritebackFrom), static_cast<off_t>(FOffset - FWritebackFrom),
                  SYNC_FILE_RANGE_WRITE);
  FWritebackFrom = FOffset;
}

bool ZipOutputFile::Write(const void* data, std::size_t size) {
  if (!FError.empty() || FFile.Fd() < 0) return false;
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
    const ssize_t written = pwrite(FFile.Fd(), bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Fail("Não foi possível gravar o arquivo", FFile.Path());
    bytes += written;
    offset += static_cast<std::uint64_t>(written);
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ZipOutputFile::TruncateTo(std::uint64_t offset) {
  if (!Flush()) return false;
  if (offset > FOffset) offset = FOffset;
  if (ftruncate(FFile.Fd(), static_cast<off_t>(offset)) != 0 ||
      lseek(FFile.Fd(), static_cast<off_t>(offset), SEEK_SET) < 0)
    return Fail("Não foi possível gravar o arquivo", FFile.Path());
  FOffset = offset;
  FWritebackFrom = std::min(FWritebackFrom, offset);
  return true;
}

bool ZipOutputFile::Commit() {
  if (!Flush()) return false;
  // fsync, close (which can report a write-back failure that write did not: NFS,
  // quota), rename onto the target, folder sync.
  if (const Result committed = FFile.Commit(OnExisting::Replace); !committed) return Fail(committed);
  return true;
}
