#pragma once

#include <string>

// Keeps the text as the caller's error and returns false: the last line of a failed step
// of the writers, which report through an error text.
inline bool Failed(std::string& error, const std::string& text) {
  error = text;
  return false;
}
