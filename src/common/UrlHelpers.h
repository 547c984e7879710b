#pragma once

#include <string>

// Value of a hexadecimal text in either case, a trailing "H" (or "h") allowed: "1aH" is
// 26. Gives 0 for empty text, any character that is not a hexadecimal digit, or a
// value beyond int.
int HexToInt(const std::string& text);

// "%" and two hexadecimal digits become that byte, "+" a blank; all else, including a
// "%" not followed by two hexadecimal digits, is copied unchanged.
std::string UrlDecode(const std::string& text);

// The URL-decoded part of path after the last delimiter (the whole path when it holds none).
std::string GetURLFilename(const std::string& path, const std::string& delimiter = "/");
