/*
 * Walks UTF-8 text one character at a time through Utf8CharLength, which the counter and the case
 * mapper share so that they agree on where characters start; malformed bytes step by one. Case
 * mapping copies the text and changes bytes in place, only for one-byte ASCII letters and two-byte
 * sequences led by C3, so the output has the input's length.
 */
#include "common/Utf8Text.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Latin-1 letters are the two-byte sequences C3 80..C3 BE; the upper and lower forms
// differ by 0x20 in the second byte, except × (C3 97) and ÷ (C3 B7), which are no letters.
constexpr unsigned char Latin1Lead = 0xC3;

enum class Target { Lower, Upper };

std::string MapCase(std::string_view text, Target target) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = Utf8CharLength(out, i);
    // Seen as unsigned char so bytes from 0x80 up compare as the values the ranges below name.
    auto& first = reinterpret_cast<unsigned char&>(out[i]);
    if (len == 1) {
      if (target == Target::Lower && first >= 'A' && first <= 'Z') first = static_cast<unsigned char>(first + 0x20);
      if (target == Target::Upper && first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 0x20);
    } else if (len == 2 && first == Latin1Lead) {
      auto& second = reinterpret_cast<unsigned char&>(out[i + 1]);
      // "É" (C3 89) becomes "é" (C3 A9); second bytes 0x9F and 0xBF fall outside both ranges, so
      // those characters never change.
      if (target == Target::Lower && second >= 0x80 && second <= 0x9E && second != 0x97)
        second = static_cast<unsigned char>(second + 0x20);
      if (target == Target::Upper && second >= 0xA0 && second <= 0xBE && second != 0xB7)
        second = static_cast<unsigned char>(second - 0x20);
    }
    i += len;
  }
  return out;
}

}  // namespace

std::size_t Utf8CharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t len = 1;
  // Leads C0, C1 and F5 to FF, and a continuation byte met as a lead, keep length 1.
  if (lead >= 0xC2 && lead <= 0xDF) len = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) len = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) len = 4;
  // A sequence cut short by the end, or by a byte that is not a continuation, counts only its
  // lead, so the next step resumes at the following byte.
  if (pos + len > text.size()) return 1;
  for (std::size_t k = 1; k < len; ++k)
    if (!IsContinuation(static_cast<unsigned char>(text[pos + k]))) return 1;
  return len;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += Utf8CharLength(text, i)) ++count;
  return count;
}

std::string LowerCase(std::string_view text) { return MapCase(text, Target::Lower); }
std::string UpperCase(std::string_view text) { return MapCase(text, Target::Upper); }
