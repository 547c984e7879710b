#pragma once

#include <string>

// Turns text between UTF-8, the program's text, and a connection's character set.
// Character sets that are UTF-8 already, NONE and OCTETS pass bytes through.
class TextCodec {
 public:
  // Firebird's name of the connection's character set ("WIN1252", "UTF8", ...).
  explicit TextCodec(const std::string& firebirdCharset);

  // Throws EDatabaseError when the text holds a character the character set lacks.
  std::string ToConnection(const std::string& utf8) const;
  // Bytes the character set cannot map are replaced by U+FFFD.
  std::string FromConnection(const std::string& bytes) const;
  // How many bytes one character may take in the connection's character set.
  int MaxBytesPerChar() const { return FMaxBytesPerChar; }

 private:
  std::string FIconvName;  // empty: no conversion
  int FMaxBytesPerChar = 1;
};
