#include "session/SqlScript.h"

#include <cctype>
#include <initializer_list>
#include <string>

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

// The statement read word by word, in one pass and without a recursive matcher, since a
// statement can be as long as its script. Words are compared as isql does, in any case.
class Words {
 public:
  explicit Words(const std::string& text) : FText(text) {}

  // The next word is this one (a whole word: no letter, digit or "_" follows it); the
  // blanks before it are skipped either way.
  bool Next(const char* word) {
    SkipBlanks();
    const std::size_t size = std::char_traits<char>::length(word);
    if (FText.size() - FPos < size || !SameLetters(FText.substr(FPos, size), word)) return false;
    if (FPos + size < FText.size() && IsWordChar(FText[FPos + size])) return false;
    FPos += size;
    return true;
  }
  // Any one of the words.
  bool NextOf(std::initializer_list<const char*> words) {
    for (const char* word : words)
      if (Next(word)) return true;
    return false;
  }
  // The rest is nothing, or blanks and one run of non-blanks (the command's value, empty
  // without one).
  bool RestIsOneValueAtMost(std::string& value) {
    if (FPos == FText.size()) return true;
    if (!IsBlank(FText[FPos])) return false;
    SkipBlanks();
    const std::size_t start = FPos;
    while (FPos < FText.size() && !IsBlank(FText[FPos])) ++FPos;
    value = FText.substr(start, FPos - start);
    SkipBlanks();
    return FPos == FText.size();
  }
  // The blanks and the word that follow, without moving on.
  bool FollowedBy(const char* word) const {
    std::size_t at = FPos;
    if (at == FText.size() || !IsBlank(FText[at])) return false;
    while (at < FText.size() && IsBlank(FText[at])) ++at;
    const std::size_t size = std::char_traits<char>::length(word);
    return FText.size() - at >= size && SameLetters(FText.substr(at, size), word);
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  static bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
  static bool SameLetters(const std::string& text, const char* word) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
  }
  void SkipBlanks() {
    while (FPos < FText.size() && IsBlank(FText[FPos])) ++FPos;
  }

  const std::string& FText;
  std::size_t FPos = 0;
};

// "SET TERM[INATOR] [new]" and nothing else: Handled with the new terminator, or BadSetTerm.
bool IsSetTerm(const std::string& statement, std::string& terminator, TKind& kind) {
  Words words(statement);
  std::string next;
  if (!words.Next("SET") || !words.NextOf({"TERMINATOR", "TERM"}) || !words.RestIsOneValueAtMost(next)) return false;
  if (next.empty()) {
    kind = TKind::BadSetTerm;
  } else {
    terminator = next;
    kind = TKind::Handled;
  }
  return true;
}

// isql's own session settings, which every statement committed on its own makes moot:
// "COMMIT [WORK]", "SET AUTODDL|NAMES|SQL DIALECT [value]".
bool IsSkipped(const std::string& statement) {
  Words words(statement);
  std::string value;
  if (words.Next("COMMIT")) {
    words.Next("WORK");
    return words.RestIsOneValueAtMost(value) && value.empty();
  }
  if (!words.Next("SET")) return false;
  if (!words.NextOf({"AUTODDL", "NAMES"}) && !(words.Next("SQL") && words.Next("DIALECT"))) return false;
  return words.RestIsOneValueAtMost(value);
}

// isql's other commands (its HELP lists them), which nothing here carries out. SET TIME
// ZONE is SQL, unlike isql's SET TIME.
bool IsIsqlOnly(const std::string& statement) {
  Words words(statement);
  if (words.NextOf({"SHOW", "INPUT", "OUTPUT", "QUIT", "EXIT", "HELP", "EDIT", "SHELL", "BLOBDUMP", "BLOBVIEW", "ADD",
                    "COPY", "CONNECT"}))
    return true;
  if (words.Next("SET")) {
    if (words.Next("TIME")) return !words.FollowedBy("ZONE");
    return words.NextOf({"BAIL", "BLOBDISPLAY", "BLOB", "COUNT", "ECHO", "EXPLAIN", "HEADING", "LIST", "MAXROWS",
                         "PER_TABLE_STATS", "PLANONLY", "PLAN", "ROWCOUNT", "STATS", "WARNINGS", "WNG", "WIDTH",
                         "KEEP_TRAN_PARAMS", "EXEC_PATH_DISPLAY"});
  }
  return words.NextOf({"CREATE", "DROP"}) && words.Next("DATABASE");
}

// The isql commands are no SQL: the engine would refuse them. Those that only set up
// isql's own session are skipped; SET TERM changes the terminator.
TKind Classify(const std::string& statement, std::string& terminator) {
  TKind kind = TKind::Statement;
  if (IsSetTerm(statement, terminator, kind)) return kind;
  if (IsSkipped(statement)) return TKind::Handled;
  if (IsIsqlOnly(statement)) return TKind::IsqlOnly;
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
