/*
 * Keeps driver parameters as raw "Name=Value" lines. Names are matched case-insensitively against
 * the text before '='. Value and SetValue both act on the first matching line only.
 */
#include "session/db/TConnectionParams.h"

#include <strings.h>

namespace {

// True when the line begins with the name in any letter case and an '=' follows it at once;
// "port=3050" matches "Port", while "Portx=1" and a bare "Port" do not.
bool HasName(const std::string& line, const std::string& name) {
  return line.size() > name.size() && line[name.size()] == '=' && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0;
}

}  // namespace

std::string TConnectionParams::Value(const std::string& name) const {
  for (const std::string& line : FLines)
    if (HasName(line, name)) return line.substr(name.size() + 1);
  return {};
}

void TConnectionParams::SetValue(const std::string& name, const std::string& value) {
  for (std::string& line : FLines)
    if (HasName(line, name)) {
      line = name + "=" + value;
      return;
    }
  FLines.push_back(name + "=" + value);
}
