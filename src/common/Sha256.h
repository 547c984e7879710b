#pragma once

#include <cstddef>
#include <memory>
#include <string>

// SHA-256 of a stream of bytes given piece by piece, as lower-case hex.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, std::size_t size);
  // Adds the whole file at path. False, with error naming the file and the cause, when it
  // cannot be opened or read; what was read of it is then added already.
  bool UpdateFromFile(const std::string& path, std::string& error);
  // The 64 hex digits of everything given so far; the object then starts over.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> FState;
};

// The SHA-256 of bytes, as lower-case hex.
std::string Sha256Of(const std::string& bytes);

// The SHA-256 of the whole file at path, as lower-case hex. False, with error naming the
// file and the cause, when it cannot be opened or read.
bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error);
