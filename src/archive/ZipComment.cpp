/*
 * Finds a ZIP's end of central directory record by scanning its last 22 + 65535 bytes backwards,
 * then either rewrites the comment after it in place or reads that comment. SetZipComment writes
 * the comment bytes, then the record's two-byte length, truncates the file to the new end and
 * syncs. ReadZipComment relies on FindEndRecord's rule that the comment ends exactly at the file's
 * end to know its length.
 */
#include "archive/ZipComment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/UniqueFd.h"

namespace {

// The fixed part of the end record; its comment length is the little-endian pair at offsets 20 and
// 21.
constexpr std::size_t kEndRecordBytes = 22;
// The length field has 16 bits, so no comment can be longer.
constexpr std::size_t kMaxComment = 0xFFFF;

// Reads errno, so it must be called right after the failing call.
std::string Cause(const std::string& what, const std::string& path) {
  return what + " " + path + " (" + std::strerror(errno) + ")";
}

// Runs pread or pwrite until size bytes moved; false on an error or an early end.
template <typename Byte, typename Call>
bool MoveAt(Call call, int fd, Byte* bytes, std::size_t size, off_t offset) {
  // A return of 0 (end of file before size bytes) counts as failure; only EINTR is retried.
  while (size > 0) {
    const ssize_t n = call(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool ReadAt(int fd, void* data, std::size_t size, off_t offset) {
  return MoveAt(::pread, fd, static_cast<unsigned char*>(data), size, offset);
}

bool WriteAt(int fd, const void* data, std::size_t size, off_t offset) {
  return MoveAt(::pwrite, fd, static_cast<const unsigned char*>(data), size, offset);
}

// The offset of the end record whose comment runs exactly to the end of the file; -1
// when there is none. Searched from the end, since a comment may hold the signature.
off_t FindEndRecord(int fd, off_t fileSize) {
  if (fileSize < static_cast<off_t>(kEndRecordBytes)) return -1;
  // No end record can start earlier than this, as its comment is at most 65535 bytes; a 100-byte
  // file is read whole.
  const off_t tail = std::min<off_t>(fileSize, kEndRecordBytes + kMaxComment);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(tail));
  if (!ReadAt(fd, bytes.data(), bytes.size(), fileSize - tail)) return -1;
  // Starts at the last position where a full 22-byte record still fits: with 100 bytes read, i
  // goes from 78 down to 0.
  for (std::size_t i = bytes.size() - kEndRecordBytes + 1; i-- > 0;) {
    if (bytes[i] != 'P' || bytes[i + 1] != 'K' || bytes[i + 2] != 5 || bytes[i + 3] != 6) continue;
    const std::size_t length = bytes[i + 20] | (bytes[i + 21] << 8);
    // A signature that falls inside a comment is skipped unless its length field happens to reach
    // exactly the end.
    if (i + kEndRecordBytes + length == bytes.size()) return fileSize - tail + static_cast<off_t>(i);
  }
  return -1;
}

}  // namespace

bool SetZipComment(const std::string& path, const std::string& comment, std::string& error) {
  // Checked before the file is opened, so an oversized comment changes nothing.
  if (comment.size() > kMaxComment) {
    error = "Comentário longo demais para o arquivo ZIP " + path;
    return false;
  }
  // O_NOFOLLOW makes opening fail when path is a symbolic link.
  const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0) {
    error = Cause("Não foi possível abrir o arquivo ZIP", path);
    return false;
  }
  const off_t end = FindEndRecord(fd.Get(), st.st_size);
  if (end < 0) {
    error = "Fim do diretório central não encontrado no arquivo ZIP " + path;
    return false;
  }
  // Little-endian: a 300-byte comment gives {0x2C, 0x01}.
  const unsigned char length[2] = {static_cast<unsigned char>(comment.size() & 0xFF),
                                   static_cast<unsigned char>(comment.size() >> 8)};
  const off_t text = end + static_cast<off_t>(kEndRecordBytes);
  // The comment bytes go first, then the length; ftruncate cuts off what is left of a longer old
  // comment (replacing 50 bytes by 10 shortens the file by 40), and fsync makes the change durable
  // before true is returned.
  if (!WriteAt(fd.Get(), comment.data(), comment.size(), text) || !WriteAt(fd.Get(), length, 2, end + 20) ||
      ::ftruncate(fd.Get(), text + static_cast<off_t>(comment.size())) != 0 || ::fsync(fd.Get()) != 0) {
    error = Cause("Não foi possível gravar o comentário do arquivo ZIP", path);
    return false;
  }
  return true;
}

bool ReadZipComment(const std::string& path, std::string& comment) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const off_t end = FindEndRecord(fd.Get(), st.st_size);
  if (end < 0) return false;
  // FindEndRecord accepted this record only if its comment runs to the file's end, so this equals
  // the stored length.
  comment.assign(static_cast<std::size_t>(st.st_size - end) - kEndRecordBytes, '\0');
  return ReadAt(fd.Get(), comment.data(), comment.size(), end + static_cast<off_t>(kEndRecordBytes));
}
