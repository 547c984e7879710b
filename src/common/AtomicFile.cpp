/*
 * Implements the publication the header describes. Create opens the target's folder once, and
 * Start makes an exclusive temporary through that folder descriptor. Write, CopyFrom or an outside
 * program fill it, and Commit fsyncs it, closes it, renames it onto the leaf in that same folder
 * and syncs the folder. FTemporaryName and FCommitted together decide what Discard removes, and
 * every failing step goes through Failed, so the temporary is unlinked before the error is
 * returned. The free functions give the same naming, renaming and syncing to files made without an
 * AtomicFile.
 */
#include "common/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kPrefix = ".tirsel-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;
// Creation is retried under a new name when one is taken; a clash of 64 random bits is
// not expected at all, so a few tries only guard against a broken random source.
constexpr int kCreateTries = 8;

// "a/b/c" gives "a/b" and "/c" gives "/"; a bare "c" gives ".", so it resolves in the current
// folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The part after the last slash: "a/b/" yields an empty leaf, which ValidLeaf then refuses.
std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder as given with a "/" after it; empty stays empty.
std::string Prefix(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

// The leaf must name one entry inside the folder; "." or ".." would name the folder itself or its
// parent.
bool ValidLeaf(const std::string& leaf) {
  return !leaf.empty() && leaf != "." && leaf != ".." && leaf.find('/') == std::string::npos;
}

std::uint64_t RandomBits() {
  std::uint64_t bits = 0;
  // With GRND_NONBLOCK, getrandom fails instead of waiting for an unready pool; a short read also
  // falls through to the fallback below.
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  // Early in boot the pool may not be ready: the clock and a counter still give a name
  // no other creation of this process uses, and O_EXCL refuses any clash.
  static std::atomic<std::uint64_t> counter{0};
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The multiplication spreads the clock's changing low bits over the whole word, and the counter
  // in the top 16 bits separates two calls that read the same tick.
  return (now * 0x9E3779B97F4A7C15ull) ^ (counter.fetch_add(1) << 48);
}

void SyncFolder(int folderFd) {
  // Not reported: see the header. The folder is already open, so only the sync can fail.
  ::fsync(folderFd);
}

void SyncFolderOf(const std::string& path) {
  // The folder is reopened by path; if it cannot be opened, the sync is skipped just as a failed
  // sync is ignored.
  const UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) SyncFolder(folder.Get());
}

// rename, or rename refusing an existing target. A file system without RENAME_NOREPLACE
// gets the same from link, which fails on an existing name, and unlink. 0 or an errno.
int Rename(int fromFolder, const char* from, int toFolder, const char* to, OnExisting existing) {
  // Replace uses plain renameat, which swaps the target in one step.
  if (existing == OnExisting::Replace) return ::renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
  if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS mean the kernel or file system lacks RENAME_NOREPLACE. Any other error,
  // EEXIST included, is final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // linkat fails with EEXIST when the name is taken, which gives the same refusal. Once it
  // succeeds the file has both names, and the result of unlinking the old one does not change the
  // return.
  if (::linkat(fromFolder, from, toFolder, to, 0) != 0) return errno;
  ::unlinkat(fromFolder, from, 0);
  return 0;
}

}  // namespace

std::string NewTemporaryName() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = RandomBits();
  std::string digits(kRandomDigits, '0');
  for (char& digit : digits) {
    // Digits are taken from the lowest nibble upward, so 16 digits use all 64 bits. For example,
    // bits 0x1f give "f100000000000000".
    digit = kHex[bits & 0xf];
    bits >>= 4;
  }
  // For example, pid 1234 gives ".tirsel-1234-f100000000000000.tmp".
  return std::string(kPrefix) + std::to_string(::getpid()) + "-" + digits + std::string(kSuffix);
}

bool IsTemporaryName(std::string_view leaf) {
  if (!leaf.starts_with(kPrefix) || !leaf.ends_with(kSuffix)) return false;
  std::string_view middle = leaf.substr(kPrefix.size(), leaf.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = middle.find('-');
  // A dash at 0 means an empty pid; no dash means no random part. Both are refused.
  if (dash == 0 || dash == std::string_view::npos) return false;
  for (const char c : middle.substr(0, dash))
    if (c < '0' || c > '9') return false;
  const std::string_view random = middle.substr(dash + 1);
  // The random part must be exactly 16 lowercase hex digits, as NewTemporaryName writes them;
  // uppercase hex does not match.
  if (random.size() != kRandomDigits) return false;
  for (const char c : random)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// An uncommitted temporary is unlinked here; a committed one is now the target and is left alone.
AtomicFile::~AtomicFile() { Discard(); }

// The source's FTemporaryName is emptied, so the moved-from object's Discard has no name to
// unlink.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : FFolder(std::move(other.FFolder)),
      FFd(std::move(other.FFd)),
      FLeaf(std::exchange(other.FLeaf, {})),
      FTemporaryName(std::exchange(other.FTemporaryName, {})),
      FPath(std::exchange(other.FPath, {})),
      FTarget(std::exchange(other.FTarget, {})),
      FMode(other.FMode),
      FRule(other.FRule),
      FVacated(std::exchange(other.FVacated, false)),
      FCommitted(std::exchange(other.FCommitted, false)) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    // Discard runs before taking over, so a temporary this object held is removed rather than left
    // on disk.
    Discard();
    FFolder = std::move(other.FFolder);
    FFd = std::move(other.FFd);
    FLeaf = std::exchange(other.FLeaf, {});
    FTemporaryName = std::exchange(other.FTemporaryName, {});
    FPath = std::exchange(other.FPath, {});
    FTarget = std::exchange(other.FTarget, {});
    FMode = other.FMode;
    FRule = other.FRule;
    FVacated = std::exchange(other.FVacated, false);
    FCommitted = std::exchange(other.FCommitted, false);
  }
  return *this;
}

Result AtomicFile::Create(const std::string& target, mode_t mode, ModeRule rule) {
  Discard();
  // Reset because Discard keeps FCommitted. Without this, a committed object reused by Create
  // would report IsOpen false.
  FCommitted = false;
  FTarget = target;
  // FTarget is set before validating, so the failure message names what was asked.
  if (!ValidLeaf(LeafOf(target))) return Result::Fail("Nome de arquivo inválido: " + target);
  const std::string folder = FolderOf(target);
  UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd) return Result::Fail("Não foi possível abrir a pasta " + folder, errno);
  // A target without a folder stays relative in Path(), as it was given.
  return Start(std::move(folderFd), target.find('/') == std::string::npos ? std::string() : folder,
               LeafOf(target), mode, rule);
}

Result AtomicFile::Create(int folderFd, const std::string& leaf, mode_t mode, const std::string& folderName,
                          ModeRule rule) {
  Discard();
  FCommitted = false;
  // Folder "out" or "out/" with leaf "a.xml" both give "out/a.xml"; an empty folderName gives just
  // "a.xml".
  FTarget = Prefix(folderName) + leaf;
  if (!ValidLeaf(leaf)) return Result::Fail("Nome de arquivo inválido: " + FTarget);
  // The duplicate belongs to this object and is closed by its own UniqueFd, independent of the
  // caller's descriptor.
  UniqueFd own(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!own) return Result::Fail("Não foi possível abrir a pasta " + folderName, errno);
  return Start(std::move(own), folderName, leaf, mode, rule);
}

Result AtomicFile::Start(UniqueFd folder, std::string folderName, std::string leaf, mode_t mode, ModeRule rule) {
  FFolder = std::move(folder);
  FLeaf = std::move(leaf);
  FMode = mode;
  FRule = rule;
  FVacated = false;
  // Exact: private from the first byte, then exactly the mode asked.
  const mode_t createMode = rule == ModeRule::Exact ? (S_IRUSR | S_IWUSR) : mode;
  // Only EEXIST moves on to a new name; any other error ends creation at once.
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    const std::string name = NewTemporaryName();
    // O_EXCL with O_NOFOLLOW makes any entry at the name, a link included, fail the open rather
    // than be written through.
    FFd.Reset(::openat(FFolder.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode));
    if (!FFd && errno == EEXIST) continue;
    const std::string path = Prefix(folderName) + name;
    if (!FFd) {
      const int error = errno;
      // On failure the folder is released too; FTemporaryName is still empty, so nothing gets
      // unlinked.
      FFolder.Reset();
      return Result::Fail("Não foi possível criar " + path, error);
    }
    // Set before fchmod, so a failing fchmod goes through Failed and unlinks the temporary just
    // created.
    FTemporaryName = name;
    FPath = path;
    // fchmod ignores the umask, so Exact gets 0644 even under umask 077.
    if (rule == ModeRule::Exact && ::fchmod(FFd.Get(), mode) != 0)
      return Failed(Result::Fail("Não foi possível ajustar as permissões de " + FPath, errno));
    return Result::Ok();
  }
  FFolder.Reset();
  // If all eight names are taken, the failure is reported as EEXIST.
  return Result::Fail("Não foi possível criar um arquivo temporário em " + folderName, EEXIST);
}

Result AtomicFile::Failed(Result failure) {
  Discard();
  return failure;
}

void AtomicFile::Discard() noexcept {
  FFd.Reset();
  // The unlink goes through the folder descriptor, so it reaches the temporary even if the
  // folder's path has changed.
  if (!FTemporaryName.empty() && !FCommitted) ::unlinkat(FFolder.Get(), FTemporaryName.c_str(), 0);
  FFolder.Reset();
  FTemporaryName.clear();
  // FCommitted is kept, so Committed() still answers true after a Discard that follows a
  // successful Commit.
  FVacated = false;
}

Result AtomicFile::Write(const void* data, std::size_t size) {
  // Writing with nothing open also goes through Failed, so any leftover state is discarded.
  if (!FFd) return Failed(Result::Fail("Não foi possível gravar " + FTarget + " (nenhum arquivo temporário aberto)"));
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(FFd.Get(), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // write returns 0 only when nothing more fits.
    if (written <= 0) return Failed(Result::Fail("Não foi possível gravar " + FPath, written < 0 ? errno : ENOSPC));
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return Result::Ok();
}

Result AtomicFile::CopyFrom(int sourceFd, const std::string& sourceName) {
  // Copies through a 1 MiB heap buffer. A failing Write has already discarded the temporary, so
  // its result is returned as it is.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(sourceFd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(Result::Fail("Não foi possível ler " + sourceName, errno));
    if (got == 0) return Result::Ok();
    if (Result written = Write(buffer.data(), static_cast<std::size_t>(got)); !written) return written;
  }
}

Result AtomicFile::Vacate() {
  if (!FFd) return Failed(Result::Fail("Não foi possível gravar " + FTarget + " (nenhum arquivo temporário aberto)"));
  // The descriptor is closed before unlinking. FTemporaryName stays, so IsOpen remains true and
  // Commit looks the name up again.
  FFd.Reset();
  if (::unlinkat(FFolder.Get(), FTemporaryName.c_str(), 0) != 0)
    return Failed(Result::Fail("Não foi possível remover " + FPath, errno));
  // Tells Commit to keep the mode the outside program gave its own file instead of imposing FMode.
  FVacated = true;
  return Result::Ok();
}

Result AtomicFile::Commit(OnExisting existing) {
  if (!IsOpen()) return Failed(Result::Fail("Não foi possível gravar " + FTarget + " (nenhum arquivo temporário aberto)"));
  // What is at the temporary's name now: the file Create made, or one that a program
  // writing through Path() put there instead.
  struct stat atName {};
  // With AT_SYMLINK_NOFOLLOW, a link at the name is seen as a link and refused by the S_ISREG
  // check below.
  if (::fstatat(FFolder.Get(), FTemporaryName.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0)
    return Failed(Result::Fail("Não foi possível gravar " + FPath, errno));
  if (!S_ISREG(atName.st_mode))
    return Failed(Result::Fail("Não foi possível gravar " + FPath + " (não é um arquivo comum)"));
  UniqueFd fd = std::move(FFd);
  struct stat held {};
  // If the held descriptor is still the file at the name (same device and inode), it is synced
  // directly. Otherwise, including after Vacate, when none is held, the file at the name is opened
  // read-only.
  if (!fd || ::fstat(fd.Get(), &held) != 0 || held.st_dev != atName.st_dev || held.st_ino != atName.st_ino) {
    fd.Reset(::openat(FFolder.Get(), FTemporaryName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return Failed(Result::Fail("Não foi possível gravar " + FPath, errno));
    // A replacement written through Path() gets the Exact mode here; after Vacate the program's
    // own mode is kept.
    if (!FVacated && FRule == ModeRule::Exact && ::fchmod(fd.Get(), FMode) != 0)
      return Failed(Result::Fail("Não foi possível ajustar as permissões de " + FPath, errno));
  }
  if (::fsync(fd.Get()) != 0) return Failed(Result::Fail("Não foi possível gravar " + FPath, errno));
  // close can report a write-back failure that write and fsync did not (NFS, quota).
  if (::close(fd.Release()) != 0) return Failed(Result::Fail("Não foi possível gravar " + FPath, errno));
  // Both names lie in FFolder, so this is a rename within one folder. If Refuse meets a taken
  // target, Failed unlinks the temporary and the target stays as it was.
  if (const int error = Rename(FFolder.Get(), FTemporaryName.c_str(), FFolder.Get(), FLeaf.c_str(), existing))
    return Failed(Result::Fail("Não foi possível mover " + FPath + " para " + FTarget, error));
  // Set before the folder sync, so a failing sync neither unlinks the published file nor fails the
  // call.
  FCommitted = true;
  SyncFolder(FFolder.Get());
  // FTemporaryName is kept, but FCommitted stops Discard from unlinking what is now the target.
  FFolder.Reset();
  return Result::Ok();
}

Result RenameAndSyncFolder(const std::string& from, const std::string& to, OnExisting existing) {
  // AT_FDCWD makes relative from and to paths resolve against the process's current folder.
  if (const int error = Rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), existing))
    return Result::Fail("Não foi possível mover " + from + " para " + to, error);
  // Only the destination's folder is synced; the folder that from leaves is not.
  SyncFolderOf(to);
  return Result::Ok();
}

Result SyncFile(const std::string& path, mode_t mode) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return Result::Fail("Não foi possível gravar " + path, errno);
  // fchmod sets exactly mode, whatever the umask. Because of O_NOFOLLOW above, a link at path
  // fails to open instead of being followed.
  if (::fchmod(fd.Get(), mode) != 0) return Result::Fail("Não foi possível ajustar as permissões de " + path, errno);
  if (::fsync(fd.Get()) != 0) return Result::Fail("Não foi possível gravar " + path, errno);
  if (::close(fd.Release()) != 0) return Result::Fail("Não foi possível gravar " + path, errno);
  return Result::Ok();
}
