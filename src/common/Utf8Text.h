#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 primitives for the helpers that count or change characters. Malformed bytes
// never fail: each one counts as a character of its own and is left unchanged.

// Bytes taken by the character that starts at pos (1 to 4); 0 at or past the end.
std::size_t Utf8CharLength(std::string_view text, std::size_t pos);

// Number of characters (code points) in the text.
std::size_t Utf8Length(std::string_view text);

// Case mapping of ASCII and of the Latin-1 letters (à..þ, À..Þ) that Portuguese
// names use; every other character is copied as it is.
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
