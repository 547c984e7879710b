#include "common/CompletaString.h"

#include <exception>
#include <string_view>

#include "common/Utf8Text.h"

namespace {

// One string_view per UTF-8 character, so widths and breaks count characters.
using Chars = std::vector<std::string_view>;

Chars SplitChars(std::string_view text) {
  Chars chars;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8CharLength(text, i);
    chars.push_back(text.substr(i, len));
    i += len;
  }
  return chars;
}

// Control characters count as blanks, so a stray CR or tab on the fill side is trimmed too.
bool IsBlank(std::string_view ch) { return ch.size() == 1 && static_cast<unsigned char>(ch[0]) <= ' '; }
bool IsBreakChar(std::string_view ch) { return ch == " " || ch == "\t" || ch == "-"; }
bool IsQuote(std::string_view ch) { return ch == "'" || ch == "\""; }

std::string_view TrimBlanks(std::string_view text, bool right) {
  if (right) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  } else {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  }
  return text;
}

std::vector<std::string_view> SplitAtCrLf(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string_view::npos; start = at + 2)
    pieces.push_back(text.substr(start, at - start));
  if (start < text.size() || pieces.empty()) pieces.push_back(text.substr(start));
  return pieces;
}

// quoted[i] is true for the characters strictly inside a closed pair of quotes.
std::vector<bool> QuotedStretches(const Chars& chars) {
  std::vector<bool> quoted(chars.size(), false);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!IsQuote(chars[i])) continue;
    std::size_t close = i + 1;
    while (close < chars.size() && chars[close] != chars[i]) ++close;
    if (close == chars.size()) continue;
    for (std::size_t k = i + 1; k < close; ++k) quoted[k] = true;
    i = close;
  }
  return quoted;
}

std::string Join(const Chars& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += chars[i];
  return out;
}

// Characters of [from, to) without the blanks at its end.
std::size_t VisibleLength(const Chars& chars, std::size_t from, std::size_t to) {
  while (to > from && IsBlank(chars[to - 1])) --to;
  return to - from;
}

void WrapParagraph(std::string_view paragraph, std::size_t width, std::vector<std::string>& lines) {
  const Chars chars = SplitChars(paragraph);
  const std::vector<bool> quoted = QuotedStretches(chars);
  std::size_t start = 0;
  do {
    if (VisibleLength(chars, start, chars.size()) <= width) {
      lines.push_back(Join(chars, start, chars.size()));
      return;
    }
    // The visible length only grows with the break position, so the scan stops at the
    // first break that does not fit; if none fitted, that one ends an overlong word.
    std::size_t end = chars.size();
    bool fitted = false;
    for (std::size_t i = start; i < chars.size(); ++i) {
      if (quoted[i] || !IsBreakChar(chars[i])) continue;
      const std::size_t visible = VisibleLength(chars, start, i + 1);
      if (visible == 0) continue;
      if (visible <= width) {
        end = i + 1;
        fitted = true;
        continue;
      }
      if (!fitted) end = i + 1;
      break;
    }
    std::size_t lineEnd = end;
    while (lineEnd > start && IsBlank(chars[lineEnd - 1])) --lineEnd;
    lines.push_back(Join(chars, start, lineEnd));
    start = end;
    while (start < chars.size() && IsBlank(chars[start])) ++start;
  } while (start < chars.size());
}

void Fill(std::string& line, char fill, std::size_t width, bool padRight) {
  const std::size_t length = Utf8Length(TrimBlanks(line, padRight));
  if (length >= width) return;
  const std::string filling(width - length, fill);
  line = padRight ? line + filling : filling + line;
}

}  // namespace

std::vector<std::string> CompletaString(const std::string& text, char fill, int width, bool /*joinWithoutBreaks*/,
                                        bool padRight) {
  std::vector<std::string> lines;
  try {
    std::string_view source = text;
    if (TrimBlanks(TrimBlanks(source, true), false).empty()) source = "-";
    source = TrimBlanks(source, padRight);
    const std::size_t columns = width > 0 ? static_cast<std::size_t>(width) : 0;
    for (const std::string_view paragraph : SplitAtCrLf(source)) WrapParagraph(paragraph, columns, lines);
    for (std::string& line : lines) Fill(line, fill, columns, padRight);
  } catch (const std::exception&) {
    // Only allocation can fail here; the caller still gets a line to write.
    if (lines.empty()) lines.push_back(text);
  }
  return lines;
}
