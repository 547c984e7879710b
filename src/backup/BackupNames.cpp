/*
 * String helpers that derive names from backup settings; none of them touches the file system or
 * the database.
 */
#include "backup/BackupNames.h"

#include <cstdio>
#include <cstdlib>

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string LocalDatabasePath(const std::string& database) {
  const std::size_t colon = database.find(':');
  // A leading "/" is already a local path, and a colon at 0 leaves no host; "srv:/a/b" gives
  // "/a/b".
  if (database.empty() || database.front() == '/' || colon == std::string::npos || colon == 0) return {};
  const std::string local = database.substr(colon + 1);
  if (local.size() < 2 || local[0] != '/' || local[1] == '/') return {};
  return local;
}

std::string XmlDatabasePath(const std::string& database) {
  static const std::string dados = "DADOS.FDB";
  std::string result;
  for (std::size_t at = 0; at < database.size();) {
    bool match = at + dados.size() <= database.size();
    // Letters are folded with ASCII rules only, so the result does not depend on the locale. A
    // match skips all nine characters before the scan goes on.
    for (std::size_t i = 0; match && i < dados.size(); ++i) match = AsciiUpper(database[at + i]) == dados[i];
    if (match) {
      result += "XML.FDB";
      at += dados.size();
    } else {
      result += database[at++];
    }
  }
  return result;
}

std::string BackupMarker(int idConfigBackup) {
  char digits[24];
  // llabs works on the widened value, so INT_MIN still has an absolute value; the sign goes before
  // the padded digits, so -5 gives "-005" and not "-05".
  std::snprintf(digits, sizeof digits, "%03lld", std::llabs(static_cast<long long>(idConfigBackup)));
  return std::string("BACKUP") + (idConfigBackup < 0 ? "-" : "") + digits;
}

std::string TrimBlanks(const std::string& text) {
  const char* const blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  // find_last_not_of cannot fail here, since a non-blank exists at first.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
