/*
 * Rewrites named markers to positional ones in one left-to-right scan, copying quoted text and
 * comments unchanged.
 */
#include "session/db/SqlMarkers.h"

#include <cctype>

namespace {

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

}  // namespace

std::string PositionalMarkers(const std::string& sql) {
  std::string out;
  for (std::size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {  // a literal or quoted name, doubled quotes included
      // A doubled quote ends this run and the second quote starts the next one, so 'it''s' is
      // copied whole. An unclosed quote runs to the end of the text.
      const std::size_t end = sql.find(c, i + 1);
      const std::size_t stop = end == std::string::npos ? sql.size() : end + 1;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      const std::size_t stop = end == std::string::npos ? sql.size() : end;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? sql.size() : end + 2;
      out.append(sql, i, stop - i);
      i = stop;
    } else if (c == ':' && i + 1 < sql.size() && NameChar(sql[i + 1])) {
      out += '?';
      for (++i; i < sql.size() && NameChar(sql[i]); ++i) {
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}
