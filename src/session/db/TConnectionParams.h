#pragma once

#include <string>
#include <vector>

// A connection's driver parameters as "Name=Value" lines, in the order they were added.
class TConnectionParams {
 public:
  void Clear() { FLines.clear(); }
  void Add(const std::string& line) { FLines.push_back(line); }
  // The value of the first line with that name (letter case ignored), empty when none.
  std::string Value(const std::string& name) const;
  // Replaces the value of that line, or adds the line when there is none.
  void SetValue(const std::string& name, const std::string& value);
  const std::vector<std::string>& Lines() const { return FLines; }

 private:
  std::vector<std::string> FLines;
};
