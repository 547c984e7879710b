/*
 * Wraps an OpenSSL EVP digest context behind the State type. The constructor and every Finish call
 * start a fresh SHA-256 computation, so one object can hash several inputs in turn. The free
 * functions build a throwaway object for a string or a file.
 */
#include "common/Sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

#include "common/UniqueFd.h"

struct Sha256::State {
  EVP_MD_CTX* Context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(Context); }
  void Start() {
    // A null context from EVP_MD_CTX_new and a failed init both surface as std::bad_alloc.
    if (!Context || EVP_DigestInit_ex(Context, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
  }
};

Sha256::Sha256() : FState(std::make_unique<State>()) { FState->Start(); }

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) { EVP_DigestUpdate(FState->Context, data, size); }

std::string Sha256::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(FState->Context, digest, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first: the byte 0xa7 gives "a7".
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  FState->Start();
  return hex;
}

bool Sha256::UpdateFromFile(const std::string& path, std::string& error) {
  const UniqueFd input(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input) {
    error = "Não foi possível abrir o arquivo (" + path + "): " + std::system_category().message(errno);
    return false;
  }
  // A one-MiB heap buffer, filled by read until it returns 0.
  std::vector<unsigned char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = read(input.Get(), buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = "Não foi possível ler o arquivo (" + path + "): " + std::system_category().message(errno);
      return false;
    }
    Update(buffer.data(), static_cast<std::size_t>(got));
  }
}

std::string Sha256Of(const std::string& bytes) {
  Sha256 sha;
  sha.Update(bytes.data(), bytes.size());
  return sha.Finish();
}

bool Sha256OfFile(const std::string& path, std::string& hex, std::string& error) {
  Sha256 sha;
  // On failure hex is left as it was.
  if (!sha.UpdateFromFile(path, error)) return false;
  hex = sha.Finish();
  return true;
}
