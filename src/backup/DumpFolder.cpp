/*
 * Tracks one run's dump folder. Create makes the folder and remembers the outermost folder it had
 * to make, and Add records each file the run writes. Foreign, RemoveOwn and RemoveIfEmpty judge
 * and clean the folder from that record. RemoveLeftovers and RemoveStaleTemporaries clear what a
 * dead run left, judging each entry by the <pid> in its name and by its owner.
 */
#include "backup/DumpFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <set>

#include "common/AtomicFile.h"
#include "common/Paths.h"

namespace fs = std::filesystem;

DumpFolder::DumpFolder(const std::string& path) : FPath(WithDelim(path)) {}

bool DumpFolder::Create() {
  std::error_code ec;
  // Taken before creating, so only a folder made by this call gets the 0700 mode below.
  const bool existed = fs::is_directory(FPath, ec);
  // FPath ends in "/", so its parent_path is the folder itself, and the climb stops at the first
  // existing ancestor: for "/srv/a/b/" with only "/srv" present, FCreatedTop ends as "/srv/a".
  for (fs::path folder = fs::path(FPath).parent_path(); !folder.empty() && !fs::exists(folder, ec);
       folder = folder.parent_path())
    FCreatedTop = folder.string();
  fs::create_directories(FPath, ec);
  if (!fs::is_directory(FPath, ec)) return false;
  // The dumps are whole databases: nobody else needs to look inside.
  if (!existed) ::chmod(FPath.c_str(), 0700);
  return true;
}

namespace {

// The <pid> of ".tirsel-<pid>-<hex>.tmp" still names a process.
bool PidRuns(const std::string& leaf) {
  // For ".tirsel-123-ab.tmp" the digits between the first two '-' are "123".
  const std::size_t start = leaf.find('-') + 1;
  const std::string digits = leaf.substr(start, leaf.find('-', start) - start);
  if (digits.size() > 9) return false;  // no pid is that large
  const pid_t pid = static_cast<pid_t>(std::stol(digits));
  // A pid of 0 or below would make kill address process groups; EPERM means the process exists
  // under another user, so only ESRCH counts as gone.
  return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

bool IsLeftover(const std::string& leaf, bool folder) {
  if (IsTemporaryName(leaf)) return !PidRuns(leaf);
  if (folder) return leaf.starts_with(".TirselRar-");
  return leaf.find(".tmp-") != std::string::npos || (leaf.ends_with(".partial") && leaf != ".partial");
}

}  // namespace

std::vector<std::string> DumpFolder::RemoveLeftovers() const {
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(FPath, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    struct stat st {};
    // lstat judges a link as itself and never follows it; entries of other users stay.
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    if (!IsLeftover(it->path().filename().string(), S_ISDIR(st.st_mode))) continue;
    std::error_code removing;
    fs::remove_all(path, removing);
    if (!removing) removed.push_back(path);
  }
  return removed;
}

std::string DumpFolder::Foreign() const {
  std::set<std::string> own;
  for (const std::string& file : FFiles) own.insert(fs::path(file).filename().string());
  std::error_code ec;
  // Names are matched by leaf alone, and a folder that cannot be read reports no foreign entry.
  for (fs::directory_iterator it(FPath, ec), end; !ec && it != end; it.increment(ec))
    if (!own.count(it->path().filename().string())) return it->path().string();
  return {};
}

void DumpFolder::RemoveOwn() const {
  std::error_code ec;
  for (const std::string& file : FFiles) fs::remove(file, ec);
  // fs::remove leaves a folder that is not empty.
  fs::remove(FPath, ec);
}

void DumpFolder::RemoveIfEmpty() const {
  if (FCreatedTop.empty()) return;
  std::error_code ec;
  // fs::remove leaves a folder that is not empty, and so ends the climb.
  for (fs::path folder = fs::path(FPath).parent_path(); fs::remove(folder, ec) && folder.string() != FCreatedTop;)
    folder = folder.parent_path();
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder, uid_t owner) {
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string leaf = it->path().filename().string();
    // The name is checked first, so lstat runs only for candidates whose process is gone.
    if (!IsTemporaryName(leaf) || PidRuns(leaf)) continue;
    struct stat st {};
    const std::string path = it->path().string();
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_uid != ::geteuid() && st.st_uid != owner) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  return removed;
}
