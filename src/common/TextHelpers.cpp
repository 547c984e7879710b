/*
 * Text utilities: splitting, name capitalisation, yes/no and bool conversions, trimming, CR LF
 * removal, digit extraction, SQL and JSON escaping, and parsing of the tag-generation setting.
 * NomeFormatado relies on Utf8Text for case mapping and character length. It then uses the local
 * ASCII helpers to lower the joining words after capitalising.
 */
#include "common/TextHelpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "common/Clock.h"
#include "common/Utf8Text.h"

namespace {

char AsciiLower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The patterns are ASCII, so a byte-wise comparison cannot match inside a multi-byte
// character: UTF-8 continuation bytes are never ASCII.
bool EqualsIgnoringAsciiCase(const std::string& text, std::size_t at, const std::string& lowerPattern) {
  if (at + lowerPattern.size() > text.size()) return false;
  for (std::size_t k = 0; k < lowerPattern.size(); ++k)
    if (AsciiLower(text[at + k]) != lowerPattern[k]) return false;
  return true;
}

void LowerEveryOccurrence(std::string& text, const std::string& lowerPattern) {
  // Matches do not overlap: after a hit the scan resumes past it, and the replaced text is the
  // lower-case pattern itself.
  for (std::size_t at = 0; at + lowerPattern.size() <= text.size();) {
    if (EqualsIgnoringAsciiCase(text, at, lowerPattern)) {
      text.replace(at, lowerPattern.size(), lowerPattern);
      at += lowerPattern.size();
    } else {
      ++at;
    }
  }
}

}  // namespace

std::vector<std::string> SplitStringAux(const std::string& separator, const std::string& text, int maximum) {
  std::vector<std::string> pieces;
  if (text.empty() || maximum < 0) return pieces;
  if (separator.empty()) return {text};
  // With maximum 0 the count after a push is never 0, so there is no limit.
  const auto limit = static_cast<std::size_t>(maximum);
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size()) {
    pieces.push_back(text.substr(start, at - start));
    // Once the limit is reached, the text after this separator is dropped: "a,b,c" with maximum 2
    // gives "a" and "b".
    if (pieces.size() == limit) return pieces;
  }
  // This is the tail after the last separator, which may be empty: "a," gives "a" and "".
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string NomeFormatado(const std::string& name) {
  std::string lower = LowerCase(name);
  std::replace(lower.begin(), lower.end(), '_', ' ');
  std::string result;
  result.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size();) {
    // Stepping by whole UTF-8 characters lets UpperCase map an accented first letter as one unit.
    const std::size_t len = Utf8CharLength(lower, i);
    const std::string_view ch = std::string_view(lower).substr(i, len);
    result += (i == 0 || lower[i - 1] == ' ') ? UpperCase(ch) : std::string(ch);
    i += len;
  }
  // This runs after capitalising, so "Joao Da Silva" becomes "Joao da Silva". A joining word at
  // the very start or end has no blank on one side and keeps its capital.
  for (const char* joining : {" da ", " de ", " do ", " das ", " dos ", " e "}) LowerEveryOccurrence(result, joining);
  return result;
}

std::string BoolToSimNao(bool value) { return value ? "Sim" : "Não"; }

std::string IntToSimNao(int value) {
  if (value == 0) return "Não";
  if (value == 1) return "Sim";
  return "";
}

bool IntToBool(int value) { return value == 1; }
bool IntToBoolean(int value) { return value == 1; }
int BoolToInt(bool value) { return value ? 1 : 0; }

int OccurrencesOfChar(const std::string& text, char character) {
  return static_cast<int>(std::count(text.begin(), text.end(), character));
}

std::string DiaSemanaExtenso() {
  static const std::array<const char*, 7> names = {"Domingo", "Segunda", "Terça", "Quarta",
                                                   "Quinta",  "Sexta",   "Sábado"};
  // Expects DayOfWeek to give 1 for Sunday up to 7 for Saturday; subtracting 1 makes it an index.
  return names[static_cast<std::size_t>(DayOfWeek(Now()) - 1)];
}

std::string JsonTratado(const std::string& text) {
  std::string result = text;
  if (const std::size_t at = result.find("\r\n"); at != std::string::npos) result.erase(at, 2);
  return result;
}

void ArrayIntegerAdd(std::vector<int>& values, int value) { values.push_back(value); }

TForcarGeracaoTag StrToForcarGeracaoTag(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Empty or all-blank text.
  if (first == std::string::npos) return fgtNunca;
  const std::size_t last = text.find_last_not_of(" \t");
  int value = -1;
  const char* end = text.data() + last + 1;
  const auto [stop, error] = std::from_chars(text.data() + first, end, value);
  // from_chars must consume the whole trimmed text: " 2 " gives fgtSomenteHomologacao, while "1x",
  // "+1" and "4" give fgtNunca.
  if (error != std::errc() || stop != end || value < fgtNunca || value > fgtSempre) return fgtNunca;
  return static_cast<TForcarGeracaoTag>(value);
}

std::string QuotedStr(const std::string& text) {
  std::string result = "'";
  for (const char ch : text) {
    // Example: O'Brien becomes 'O''Brien'.
    if (ch == '\'') result += '\'';
    result += ch;
  }
  return result + "'";
}

std::string SomenteDigitos(const std::string& text) {
  std::string digits;
  for (const char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits;
}

std::string Trim(const std::string& text, const char* blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  // All-blank text gives empty text, which also keeps find_last_not_of below from returning npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string SemQuebrasCrLf(std::string text) {
  for (std::size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos)) text.erase(pos, 2);
  return text;
}

std::string JsonEscapado(const std::string& texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (const char c : texto) {
    switch (c) {
      case '"': saida.append("\\\""); break;
      case '\\': saida.append("\\\\"); break;
      case '\b': saida.append("\\b"); break;
      case '\f': saida.append("\\f"); break;
      case '\n': saida.append("\\n"); break;
      case '\r': saida.append("\\r"); break;
      case '\t': saida.append("\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char codigo[8];
          std::snprintf(codigo, sizeof codigo, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          saida.append(codigo);
        } else {
          saida.push_back(c);
        }
    }
  }
  return saida;
}
