/*
 * Parses the settings file into one Line per text line, each tagged with the section it sits under
 * and, for key lines, the trimmed key. Lookups, writes and deletions all work on that list. Save
 * joins the Text of every line with "\n" and publishes the result through AtomicFile. Untouched
 * lines keep their original text; a changed key line is rewritten as key=value.
 */
#include "common/IniFile.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <strings.h>

#include "common/AtomicFile.h"
#include "common/TextHelpers.h"

namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

IniFile::IniFile(std::string path) : FPath(std::move(path)) {
  std::ifstream in(FPath, std::ios::binary);
  // A file that cannot be opened leaves FExists false and FLines empty, so every read falls back.
  FExists = static_cast<bool>(in);
  std::string text, section;
  while (std::getline(in, text)) {
    // For CR LF files the CR is dropped here, and Save writes plain LF line ends.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string trimmed = Trim(text, " \t\r");
    // Lines before the first header belong to the section whose name is the empty string.
    Line line{text, section, {}, false};
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      section = Trim(trimmed.substr(1, trimmed.size() - 2), " \t\r");
      line.Section = section;
      line.Header = true;
    } else if (const auto eq = trimmed.find('='); eq != std::string::npos && trimmed[0] != ';' && trimmed[0] != '#') {
      line.Key = Trim(trimmed.substr(0, eq), " \t\r");
    }
    FLines.push_back(std::move(line));
  }
}

long IniFile::FindKey(const std::string& section, const std::string& key) const {
  // When a key repeats within a section, the first one wins.
  for (std::size_t i = 0; i < FLines.size(); ++i)
    if (!FLines[i].Key.empty() && SameName(FLines[i].Section, section) && SameName(FLines[i].Key, key))
      return static_cast<long>(i);
  return -1;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(section, key) >= 0;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  const long i = FindKey(section, key);
  if (i < 0) return fallback;
  const std::string& text = FLines[static_cast<std::size_t>(i)].Text;
  // The value starts after the first "=", so "a=b=c" reads "b=c".
  return Trim(text.substr(text.find('=') + 1), " \t\r");
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const std::string text = key + "=" + value;
  if (const long i = FindKey(section, key); i >= 0) {
    // Only Text changes; Key keeps the spelling as read, which still matches without regard to
    // case.
    FLines[static_cast<std::size_t>(i)].Text = text;
    return;
  }
  // Append after the last line of the section, or start the section at the end.
  long last = -1;
  for (std::size_t i = 0; i < FLines.size(); ++i)
    if (SameName(FLines[i].Section, section) && (!FLines[i].Key.empty() || FLines[i].Header))
      last = static_cast<long>(i);
  if (last < 0) {
    FLines.push_back({"[" + section + "]", section, {}, true});
    FLines.push_back({text, section, key, false});
  } else {
    FLines.insert(FLines.begin() + last + 1, Line{text, section, key, false});
  }
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
  if (const long i = FindKey(section, key); i >= 0) FLines.erase(FLines.begin() + i);
}

void IniFile::Save(unsigned newFileMode) {
  std::string data;
  for (const Line& line : FLines) data += line.Text + "\n";

  struct stat st{};
  // Keeps the existing file's permission bits, setuid and sticky included; newFileMode is used
  // only when stat fails.
  const mode_t mode = ::stat(FPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(newFileMode);
  // The umask must not widen or narrow what the file had; the folder is synced too, so
  // the new content survives a power cut.
  AtomicFile file;
  Result saved = file.Create(FPath, mode);
  if (saved) saved = file.Write(data);
  if (saved) saved = file.Commit(OnExisting::Replace);
  if (!saved) throw std::runtime_error(saved.Message());
  // After a successful save the file counts as existing, even when the constructor found none.
  FExists = true;
}
