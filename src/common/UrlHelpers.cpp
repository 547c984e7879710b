/*
 * Turns text from URLs into values: a hexadecimal number into an int, percent escapes and "+" into
 * bytes, and the last path segment into a decoded file name. GetURLFilename decodes through
 * UrlDecode, and both decoders read digits with HexDigit.
 */
#include "common/UrlHelpers.h"

#include <climits>
#include <cstdint>

namespace {

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

int HexToInt(const std::string& text) {
  std::string digits = text;
  if (!digits.empty() && (digits.back() == 'H' || digits.back() == 'h')) digits.pop_back();
  if (digits.empty()) return 0;
  std::int64_t value = 0;
  for (const char ch : digits) {
    const int digit = HexDigit(ch);
    if (digit < 0) return 0;
    value = value * 16 + digit;
    // Checked after every digit, so value is at most INT_MAX before the next step and value * 16 +
    // 15 still fits in 64 bits; "80000000" gives 0.
    if (value > INT_MAX) return 0;
  }
  return static_cast<int>(value);
}

std::string UrlDecode(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      result += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      result += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::string GetURLFilename(const std::string& path, const std::string& delimiter) {
  const std::size_t at = delimiter.empty() ? std::string::npos : path.rfind(delimiter);
  // With the default delimiter, "a/b%20c" gives "b c"; a path ending in the delimiter gives empty
  // text.
  return UrlDecode(at == std::string::npos ? path : path.substr(at + delimiter.size()));
}
