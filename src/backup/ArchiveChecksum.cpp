/*
 * Lists the files of a published archive set and hashes them as one stream: ArchiveVolumes
 * collects the numbered volumes beside the ".zip" and then the ".zip", and Sha256OfVolumes feeds
 * each of them, in that order, into one SHA-256.
 */
#include "backup/ArchiveChecksum.h"

#include <cstdio>
#include <filesystem>

#include "common/Sha256.h"

namespace fs = std::filesystem;

std::vector<std::string> ArchiveVolumes(const std::string& zipPath) {
  std::vector<std::string> volumes;
  const std::string base = fs::path(zipPath).replace_extension().string();
  for (int number = 1;; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".z%02d", number);
    std::error_code ec;
    // symlink_status makes a dangling link count as present; the first missing number ends the
    // scan, so with ".z01" and ".z03" only ".z01" is listed.
    if (!fs::exists(fs::symlink_status(base + suffix, ec))) break;
    volumes.push_back(base + suffix);
  }
  volumes.push_back(zipPath);
  return volumes;
}

bool Sha256OfVolumes(const std::vector<std::string>& volumes, std::string& hex, std::string& error) {
  Sha256 sha;
  for (const std::string& volume : volumes)
    if (!sha.UpdateFromFile(volume, error)) return false;
  hex = sha.Finish();
  return true;
}
