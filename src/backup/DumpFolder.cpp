#include "backup/DumpFolder.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "common/Paths.h"

namespace fs = std::filesystem;

DumpFolder::DumpFolder(const std::string& path) : FPath(WithDelim(path)) {}

bool DumpFolder::Create() const {
  std::error_code ec;
  const bool existed = fs::is_directory(FPath, ec);
  fs::create_directories(FPath, ec);
  if (!fs::is_directory(FPath, ec)) return false;
  // The dumps are whole databases: nobody else needs to look inside.
  if (!existed) ::chmod(FPath.c_str(), 0700);
  return true;
}

std::string DumpFolder::Foreign() const {
  std::set<std::string> own;
  for (const std::string& file : FFiles) own.insert(fs::path(file).filename().string());
  std::error_code ec;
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
