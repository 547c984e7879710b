/*
 * Finds the free space of the file system under a folder by climbing to the nearest existing
 * parent; MissingSpace turns a shortfall into a sentence.
 */
#include "backup/FreeSpaceCheck.h"

#include <sys/statvfs.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Mebibytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // Rounds up: 1 byte gives "1 MiB", and 1048577 bytes give "2 MiB".
  return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

}  // namespace

bool FreeBytes(const std::string& folder, std::uint64_t& bytes) {
  std::error_code ec;
  fs::path existing(folder);
  while (!existing.empty() && !fs::is_directory(existing, ec)) {
    // "/" is its own parent, so reaching it without finding a folder ends the climb; a relative
    // path climbs to empty instead.
    if (existing == existing.parent_path()) return false;
    existing = existing.parent_path();
  }
  struct statvfs status {};
  if (existing.empty() || statvfs(existing.c_str(), &status) != 0) return false;
  // f_bavail counts the blocks available to unprivileged users, in units of f_frsize.
  bytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
  return true;
}

std::string MissingSpace(const std::string& folder, std::uint64_t bytes) {
  std::uint64_t free = 0;
  if (!FreeBytes(folder, free) || free >= bytes) return {};
  std::string sentence = "Espaço livre em ";
  sentence.append(folder).append(": ").append(Mebibytes(free)).append(", necessário: ").append(Mebibytes(bytes));
  return sentence;
}
