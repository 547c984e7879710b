#include "backup/ArchiveChecksum.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/Sha256.h"
#include "common/UniqueFd.h"

namespace fs = std::filesystem;

std::vector<std::string> ArchiveVolumes(const std::string& zipPath) {
  std::vector<std::string> volumes;
  const std::string base = fs::path(zipPath).replace_extension().string();
  for (int number = 1;; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".z%02d", number);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(base + suffix, ec))) break;
    volumes.push_back(base + suffix);
  }
  volumes.push_back(zipPath);
  return volumes;
}

bool Sha256OfVolumes(const std::vector<std::string>& volumes, std::string& hex, std::string& error) {
  Sha256 sha;
  std::vector<unsigned char> buffer(std::size_t{1} << 20);
  for (const std::string& volume : volumes) {
    const UniqueFd input(::open(volume.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input) {
      error = "Não foi possível abrir o arquivo (" + volume + "): " + std::system_category().message(errno);
      return false;
    }
    for (;;) {
      const ssize_t got = ::read(input.Get(), buffer.data(), buffer.size());
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        error = "Não foi possível ler o arquivo (" + volume + "): " + std::system_category().message(errno);
        return false;
      }
      sha.Update(buffer.data(), static_cast<std::size_t>(got));
    }
  }
  hex = sha.Finish();
  return true;
}
