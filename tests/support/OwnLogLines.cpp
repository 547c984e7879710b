#include "support/OwnLogLines.h"

namespace {

// "dd/MM/yyyy hh:mm:ss.zzz: " before every text.
constexpr std::size_t StampWidth = 25;

}  // namespace

std::vector<std::string> OwnLogLines(const std::string& text, std::size_t from,
                                     const std::function<bool(const std::string& entryLine)>& own) {
  std::vector<std::string> lines;
  std::string skipUntil;
  for (std::size_t start = from, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start + StampWidth, end - start - StampWidth);
    const std::size_t fill = line.find_last_not_of('-');
    if (fill != std::string::npos && fill + 1 < line.size() && line[fill] == ':') line.erase(fill + 1);
    if (!skipUntil.empty()) {
      if (line == skipUntil) skipUntil.clear();
      continue;
    }
    if (!line.empty() && line.back() == ':' && line.front() != '-' && !own(line)) {
      skipUntil = line.substr(0, line.size() - 1) + ";";
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}
