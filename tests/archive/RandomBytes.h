#pragma once

#include <cstddef>
#include <random>
#include <string>

// Bytes that do not compress, the same for the same seed, so sizes and volume counts
// follow from the length asked.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
  return bytes;
}
