/*
 * Owns one private folder made by mkdtemp under a given parent. Create replaces any earlier
 * folder, and Remove, which the destructor also runs, deletes it with everything in it.
 */
#include "backup/ScratchFolder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/Paths.h"

namespace fs = std::filesystem;

ScratchFolder::~ScratchFolder() { Remove(); }

bool ScratchFolder::Create(const std::string& parent, const std::string& prefix, std::string& error) {
  // A second Create first drops the folder of the first.
  Remove();
  std::string model = WithDelim(parent) + prefix + "XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-ended copy.
  std::vector<char> name(model.begin(), model.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) {
    error = "Não foi possível criar a pasta temporária (" + model + "): " + std::system_category().message(errno);
    return false;
  }
  // mkdtemp already makes it 0700; set it outright, so no umask or ACL default widens it.
  ::chmod(name.data(), 0700);
  FPath = WithDelim(name.data());
  return true;
}

bool ScratchFolder::Remove() {
  if (FPath.empty()) return true;
  std::error_code ec;
  fs::remove_all(FPath, ec);
  const bool gone = !fs::exists(fs::symlink_status(FPath, ec));
  // FPath is kept when something stayed, so a later Remove or the destructor tries again.
  if (gone) FPath.clear();
  return gone;
}
