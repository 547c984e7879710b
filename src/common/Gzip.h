#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The content of gzip data (RFC 1952, one member), inflated with zlib. False when the
// data is not gzip, is cut short, fails its check, or would inflate to more than limit
// bytes (a small document that claims gigabytes is refused, not held in memory).
bool Gunzip(std::string_view gzip, std::string& content, std::size_t limit);
