#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The content of gzip data (RFC 1952) of exactly one member, inflated with zlib. False
// when the data is not gzip, is cut short, fails its check, holds anything after its
// first member (a second member or trailing bytes: what a reader that stops at the first
// member and one that reads on would take differently), or would inflate to more than
// limit bytes (a small document that claims gigabytes is refused, not held in memory).
bool Gunzip(std::string_view gzip, std::string& content, std::size_t limit);
