#pragma once

#include <string>

// The web API's content cipher. Each character contributes its low byte; byte i is
// combined by exclusive-or with the low byte of key character (i mod key length) and
// written as two lower-case hex digits. An empty key leaves the bytes as they are.
//
// Text is UTF-8. A "character" is what the product's programs count: a UTF-16 unit, so a
// code point above U+FFFF gives its two surrogates' low bytes; a malformed byte counts as
// a character of its own valued as that byte. Deciphering yields one character per pair,
// U+0000 to U+00FF, so text made of those characters (ASCII and Latin-1, the product's
// Portuguese text) comes back as it went in; other characters come back as their low byte.

// "ab" with key "k" gives "0a09".
std::string CriptografaByte(const std::string& texto, const std::string& chave);

// The inverse: pairs of hex digits, a pair that is not hex counts as 32 (a blank before
// the exclusive-or); an odd last digit is ignored.
std::string DescriptografaByte(const std::string& texto, const std::string& chave);
