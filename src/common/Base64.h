#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 of RFC 4648 (the standard alphabet, "=" padding, no line breaks).

std::string Base64Encode(std::string_view data);

// Encodes data given in pieces of any size, so a large file never sits in memory twice;
// the text equals Base64Encode of all the pieces joined.
class Base64Encoder {
 public:
  void Add(const char* data, std::size_t size);
  // Encodes what is pending, with padding, and returns the whole text; the encoder is
  // empty afterwards.
  std::string Finish();

 private:
  std::string FText;
  unsigned char FPending[2] = {0, 0};
  std::size_t FPendingSize = 0;
};

// The bytes of Base64 text (standard alphabet; white space between the characters
// ignored, "=" padding optional); false when any other character appears or the length
// is impossible.
bool Base64Decode(std::string_view text, std::string& bytes);
