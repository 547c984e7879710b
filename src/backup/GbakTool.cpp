#include "backup/GbakTool.h"

#include <unistd.h>

#include <filesystem>

namespace {

// A folder or a file without the execute bit would only fail later, when started.
bool Runnable(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

const std::vector<std::string>& GbakStandardPlaces() {
  static const std::vector<std::string> places = {"/usr/bin/gbak", "/opt/firebird/bin/gbak",
                                                  "/usr/lib/firebird/bin/gbak", "/usr/lib64/firebird/bin/gbak"};
  return places;
}

std::string FindGbak(const std::string& configured, const std::vector<std::string>& places) {
  if (Runnable(configured)) return configured;
  for (const std::string& place : places)
    if (Runnable(place)) return place;
  return {};
}
