#include "session/SqlScript.h"

#include <regex>

#include "common/TextHelpers.h"

namespace {

// The start of a statement, for a message.
std::string Excerpt(const std::string& statement) {
  constexpr std::size_t size = 60;
  std::string text = statement.substr(0, statement.find_first_of("\r\n"));
  if (text.size() > size) text = text.substr(0, size) + "...";
  return text;
}

enum class TKind { Statement, Handled, IsqlOnly, BadSetTerm };

// The isql commands are no SQL: the engine would refuse them. Those that only set up
// isql's own session are skipped; SET TERM changes the terminator.
TKind Classify(const std::string& statement, std::string& terminator) {
  static const std::regex setTerm(R"(SET\s+TERM(INATOR)?(\s+(\S+))?)", std::regex::icase);
  static const std::regex skipped(R"((COMMIT(\s+WORK)?|SET\s+(AUTODDL|NAMES|SQL\s+DIALECT)(\s+\S+)?))",
                                  std::regex::icase);
  // isql's other commands (its HELP lists them), which nothing here carries out.
  static const std::regex isqlOnly(
      R"(((SHOW|INPUT|OUTPUT|QUIT|EXIT|HELP|EDIT|SHELL|BLOBDUMP|BLOBVIEW|ADD|COPY|CONNECT)\b|)"
      R"(SET\s+(BAIL|BLOB|BLOBDISPLAY|COUNT|ECHO|EXPLAIN|HEADING|LIST|MAXROWS|PER_TABLE_STATS|PLAN|PLANONLY|)"
      R"(ROWCOUNT|STATS|TIME(?!\s+ZONE)|WARNINGS|WNG|WIDTH|KEEP_TRAN_PARAMS|EXEC_PATH_DISPLAY)\b|)"
      R"((CREATE|DROP)\s+DATABASE\b)[\s\S]*)",
      std::regex::icase);
  std::smatch match;
  if (std::regex_match(statement, match, setTerm)) {
    if (!match[3].matched) return TKind::BadSetTerm;
    terminator = match[3];
    return TKind::Handled;
  }
  if (std::regex_match(statement, skipped)) return TKind::Handled;
  if (std::regex_match(statement, isqlOnly)) return TKind::IsqlOnly;
  return TKind::Statement;
}

// One pass over the script; strict stops at the first part it cannot run as it stands.
TSqlScript Read(const std::string& text, bool strict) {
  TSqlScript script;
  std::string terminator = ";";
  std::string current;

  // Returns false when reading must stop.
  auto finish = [&](bool terminated) {
    const std::string statement = Trim(current);
    current.clear();
    if (statement.empty()) return true;
    if (strict && !terminated) {
      script.Error = "Comando sem o terminador \"";
      script.Error.append(terminator).append("\" no fim do script: ").append(Excerpt(statement));
      return false;
    }
    switch (Classify(statement, terminator)) {
      case TKind::Handled:
        return true;
      case TKind::BadSetTerm:
        if (strict) {
          script.Error = "SET TERM sem o novo terminador: ";
          script.Error.append(Excerpt(statement));
          return false;
        }
        break;
      case TKind::IsqlOnly:
        if (strict) {
          script.Error = "Comando do isql não suportado: ";
          script.Error.append(Excerpt(statement));
          return false;
        }
        break;
      case TKind::Statement:
        break;
    }
    script.Statements.push_back(statement);
    return true;
  };

  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // A doubled quote inside is read as the end of one quoted run and the start of the
      // next, which keeps both characters.
      const size_t close = text.find(c, i + 1);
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
      if (!finish(true)) return script;
    } else {
      current += c;
      ++i;
    }
  }
  finish(false);
  return script;
}

}  // namespace

TSqlScript ReadSqlScript(const std::string& text) { return Read(text, true); }

std::vector<std::string> SplitSqlScript(const std::string& text) { return Read(text, false).Statements; }
