/*
 * Splits isql scripts into statements in one left-to-right scan that copies quoted runs whole,
 * drops comments and cuts at the current terminator. Each cut text is trimmed and checked for isql
 * client commands as soon as it ends, because a SET TERM there changes the terminator for the rest
 * of the scan.
 */
#include "SchemaScript.h"

#include <cctype>
#include <regex>

namespace demo {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The isql commands that are no SQL: the engine would refuse them.
bool IsClientCommand(const std::string& statement, std::string& terminator) {
  static const std::regex setTerm(R"(SET\s+TERM(INATOR)?\s+(\S+))", std::regex::icase);
  static const std::regex skipped(R"((COMMIT(\s+WORK)?|SET\s+(AUTODDL|NAMES|SQL\s+DIALECT)(\s+\S+)?))",
                                  std::regex::icase);
  std::smatch match;
  if (std::regex_match(statement, match, setTerm)) {
    // In "SET TERM ^ ;" the command itself still ends with the old ";", and "^" becomes the
    // terminator.
    terminator = match[2];
    return true;
  }
  return std::regex_match(statement, skipped);
}

}  // namespace

std::vector<std::string> SplitSqlScript(const std::string& text) {
  std::vector<std::string> statements;
  std::string terminator = ";";
  std::string current;

  auto finish = [&]() {
    const std::string statement = Trimmed(current);
    current.clear();
    if (!statement.empty() && !IsClientCommand(statement, terminator)) statements.push_back(statement);
  };

  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // A doubled quote inside is read as the end of one quoted run and the start of the
      // next, which keeps both characters.
      const size_t close = text.find(c, i + 1);
      // An unclosed quote takes the rest of the text into the current statement.
      const size_t end = close == std::string::npos ? text.size() : close + 1;
      current.append(text, i, end - i);
      i = end;
    } else if (text.compare(i, 2, "--") == 0) {
      const size_t lineEnd = text.find('\n', i);
      i = lineEnd == std::string::npos ? text.size() : lineEnd;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t close = text.find("*/", i + 2);
      i = close == std::string::npos ? text.size() : close + 2;
      current += ' ';
    } else if (text.compare(i, terminator.size(), terminator) == 0) {
      i += terminator.size();
      finish();
    } else {
      current += c;
      ++i;
    }
  }
  // Flushes text after the last terminator; finish drops it when it is only blanks.
  finish();
  return statements;
}

}  // namespace demo
