#include "support/LocalTools.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

ProcessResult RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  ProcessRequest request;
  request.Program = program;
  request.Arguments = arguments;
  // The embedded engine checks no password, but gbak wants a login to be given.
  request.Environment = {{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", "masterkey"}};
  request.CaptureStdOut = true;
  return RunProcess(request);
}

std::vector<std::string> FolderContent(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
