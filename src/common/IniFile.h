#pragma once

#include <string>
#include <vector>

// A sectioned settings file ("[SECTION]" lines, "Key=Value" lines), read whole and
// written whole. Section and key names compare without regard to letter case; lines
// the reader does not understand (comments, blanks) are kept as they were.
class IniFile {
 public:
  // Loads the file when it exists; a missing file reads as empty.
  explicit IniFile(std::string path);

  bool Exists() const { return FExists; }
  bool ValueExists(const std::string& section, const std::string& key) const;
  // The value with surrounding blanks removed, or fallback when the key is absent.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
  // Changes the copy in memory; Save writes it.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

  // Removes the key from the copy in memory; an absent key is fine.
  void DeleteKey(const std::string& section, const std::string& key);

  // Publishes the file with AtomicFile (a synced temporary beside it, renamed into place,
  // the folder synced), so a reader never sees half a file, not even after a crash. A new
  // file gets the given mode; an existing one keeps its own.
  // Throws std::runtime_error when the file cannot be written.
  void Save(unsigned newFileMode = 0600);

 private:
  struct Line {
    std::string Text;     // the line as read or written, without its line end
    std::string Section;  // the section it belongs to
    std::string Key;      // empty for section headers and other lines
    bool Header = false;  // a "[SECTION]" line
  };
  long FindKey(const std::string& section, const std::string& key) const;

  std::string FPath;
  bool FExists = false;
  std::vector<Line> FLines;
};
