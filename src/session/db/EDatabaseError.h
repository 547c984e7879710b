#pragma once

#include <stdexcept>
#include <string>

// An error of the database layer: a failed connect, a refused statement, a write-back
// the database turned down. It carries the database's own message.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};
