#pragma once

#include <string>
#include <vector>

#include "support/TempFolder.h"

// Runs the openssl command line; true when it ended with status 0.
bool Openssl(const std::vector<std::string>& arguments);

// A maker's signing keys (Ed25519 and RSA), made with the openssl commands a maker uses
// to publish signed files.
class ChavesAssinatura {
 public:
  ChavesAssinatura();
  bool Ok() const { return FOk; }
  // The PEM public key file of "ed" or "rsa".
  std::string Publica(const std::string& tipo) const { return FDir.Path() + tipo + ".pub"; }
  // The raw detached signature of the content by the key tipo.
  std::string Assina(const std::string& tipo, const std::string& content) const;
  // The same for a file already on disk, written to assinatura.
  bool AssinaArquivo(const std::string& tipo, const std::string& arquivo, const std::string& assinatura) const;

 private:
  TempFolder FDir;
  bool FOk = false;
};
