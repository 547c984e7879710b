#include "support/ChavesAssinatura.h"

#include <gtest/gtest.h>

#include "platform/ProcessRunner.h"

bool Openssl(const std::vector<std::string>& arguments) {
  ProcessRequest request;
  request.Program = "openssl";
  request.Arguments = arguments;
  return RunProcess(request).Succeeded();
}

ChavesAssinatura::ChavesAssinatura() {
  const std::string d = FDir.Path();
  FOk = Openssl({"genpkey", "-algorithm", "ed25519", "-out", d + "ed.key"}) &&
        Openssl({"pkey", "-in", d + "ed.key", "-pubout", "-out", d + "ed.pub"}) &&
        Openssl({"genpkey", "-algorithm", "rsa", "-pkeyopt", "rsa_keygen_bits:2048", "-out", d + "rsa.key"}) &&
        Openssl({"pkey", "-in", d + "rsa.key", "-pubout", "-out", d + "rsa.pub"});
}

std::string ChavesAssinatura::Assina(const std::string& tipo, const std::string& content) const {
  const std::string d = FDir.Path();
  WriteFileText(d + "in", content);
  EXPECT_TRUE(AssinaArquivo(tipo, d + "in", d + "in.sig"));
  return ReadFileText(d + "in.sig");
}

bool ChavesAssinatura::AssinaArquivo(const std::string& tipo, const std::string& arquivo,
                                     const std::string& assinatura) const {
  const std::string d = FDir.Path();
  return tipo == "ed" ? Openssl({"pkeyutl", "-sign", "-inkey", d + "ed.key", "-rawin", "-in", arquivo, "-out", assinatura})
                      : Openssl({"dgst", "-sha256", "-sign", d + "rsa.key", "-out", assinatura, arquivo});
}
