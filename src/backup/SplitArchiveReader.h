#pragma once

#include <string>
#include <vector>

#include "archive/ZipEntryReader.h"

// A split ZIP set of the archiver kind ("<name>.z01", ..., "<name>.zip") read through
// 7-Zip's command-line tool, which follows the volumes by itself. The tool runs without a
// shell; nothing is written but the entry asked for.
class SplitArchiveReader {
 public:
  // zipPath: the set's ".zip"; program: the tool, a path or a name looked up in PATH.
  explicit SplitArchiveReader(std::string zipPath, std::string program = "7z");

  // The file entries of the set, in archive order. False, with error, when the tool is
  // missing (started false) or cannot read the set.
  bool List(std::vector<ZipEntryReader::Entry>& entries, bool& started, std::string& error) const;

  // Writes the entry into folder under its bare name, checked against its CRC-32 by the
  // tool, and gives that path. False, with error, when the entry cannot be read whole.
  bool Extract(const std::string& entry, const std::string& folder, std::string& path, std::string& error) const;

 private:
  std::string FZip;
  std::string FProgram;
};
