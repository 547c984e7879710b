/*
 * Encodes bytes as Base64 text, at once or in pieces, and decodes text back to bytes.
 * Base64Encoder holds up to two bytes that did not fill a 3-byte group between Add calls and pads
 * them in Finish, so any number of Add calls precede one Finish. Base64Encode is one Add and
 * Finish on a fresh encoder.
 */
#include "common/Base64.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void EncodeGroup(std::string& out, unsigned char a, unsigned char b, unsigned char c) {
  // Packs three bytes into 24 bits, and each character takes 6 of them, high first: "M" alone
  // (0x4D, 0, 0) gives indices 19 and 16, "TQ" before padding.
  const unsigned group = (a << 16) | (b << 8) | c;
  out += Alphabet[(group >> 18) & 63];
  out += Alphabet[(group >> 12) & 63];
  out += Alphabet[(group >> 6) & 63];
  out += Alphabet[group & 63];
}

}  // namespace

void Base64Encoder::Add(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  // Complete the group left over from the previous piece first; at most two bytes are
  // ever pending, so the pending count is 1 or 2 here.
  for (; FPendingSize > 0 && i < size; ++i) {
    if (FPendingSize == 1) {
      FPending[1] = bytes[i];
      FPendingSize = 2;
    } else {
      EncodeGroup(FText, FPending[0], FPending[1], bytes[i]);
      FPendingSize = 0;
    }
  }
  FText.reserve(FText.size() + (size - i) / 3 * 4 + 4);
  for (; i + 3 <= size; i += 3) EncodeGroup(FText, bytes[i], bytes[i + 1], bytes[i + 2]);
  // Fewer than three bytes are left, and nothing is pending when any is.
  for (; i < size; ++i) FPending[FPendingSize++] = bytes[i];
}

std::string Base64Encoder::Finish() {
  if (FPendingSize > 0) {
    const unsigned char second = FPendingSize == 2 ? FPending[1] : 0;
    EncodeGroup(FText, FPending[0], second, 0);
    // The zero filler bytes encode as 'A', and padding overwrites them: one pending byte keeps two
    // data characters ("TQ=="), two keep three.
    FText[FText.size() - 1] = '=';
    if (FPendingSize == 1) FText[FText.size() - 2] = '=';
  }
  FPendingSize = 0;
  std::string text;
  text.swap(FText);
  return text;
}

std::string Base64Encode(std::string_view data) {
  Base64Encoder encoder;
  encoder.Add(data.data(), data.size());
  return encoder.Finish();
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  unsigned bits = 0;
  int count = 0;
  std::size_t characters = 0;
  bool padding = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    // A character after the padding, or outside the alphabet.
    if (value < 0 || padding) return false;
    ++characters;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  // One leftover character carries only 6 bits, less than a byte, so 4n+1 characters cannot be
  // Base64; bits left over after 2 or 3 characters are dropped.
  return characters % 4 != 1;
}
