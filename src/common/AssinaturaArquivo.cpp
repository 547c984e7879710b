#include "common/AssinaturaArquivo.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace {

struct OpenSslFree {
  void operator()(EVP_PKEY* chave) const { EVP_PKEY_free(chave); }
  void operator()(EVP_MD_CTX* contexto) const { EVP_MD_CTX_free(contexto); }
  void operator()(std::FILE* arquivo) const { std::fclose(arquivo); }
};

// A refused key or signature leaves OpenSSL's per-thread error queue filled; it is
// emptied so that the next TLS user of this thread does not read our errors as its own.
struct LimpaErros {
  ~LimpaErros() { ERR_clear_error(); }
};

std::optional<std::string> Le(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) return std::nullopt;
  std::string dados((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return dados;
}

}  // namespace

Result VerificaAssinaturaArquivo(const std::string& chavePem, const std::string& arquivo,
                                 const std::string& assinatura) {
  const LimpaErros limpa;
  std::unique_ptr<std::FILE, OpenSslFree> pem(std::fopen(chavePem.c_str(), "rb"));
  if (!pem) return Result::Fail("Chave pública não encontrada: " + chavePem);
  std::unique_ptr<EVP_PKEY, OpenSslFree> chave(PEM_read_PUBKEY(pem.get(), nullptr, nullptr, nullptr));
  if (!chave) return Result::Fail("Chave pública ilegível: " + chavePem);
  const int tipo = EVP_PKEY_get_base_id(chave.get());
  if (tipo != EVP_PKEY_ED25519 && tipo != EVP_PKEY_RSA)
    return Result::Fail("Chave pública não é Ed25519 nem RSA: " + chavePem);

  const std::optional<std::string> dados = Le(arquivo);
  if (!dados) return Result::Fail("Arquivo ilegível: " + arquivo);
  const std::optional<std::string> sig = Le(assinatura);
  if (!sig || sig->empty()) return Result::Fail("Assinatura ilegível: " + assinatura);

  // Ed25519 signs the message itself (no separate digest); RSA signs its SHA-256.
  std::unique_ptr<EVP_MD_CTX, OpenSslFree> contexto(EVP_MD_CTX_new());
  const EVP_MD* digest = tipo == EVP_PKEY_RSA ? EVP_sha256() : nullptr;
  if (!contexto || EVP_DigestVerifyInit(contexto.get(), nullptr, digest, nullptr, chave.get()) != 1)
    return Result::Fail("Verificação de assinatura não iniciou");
  const int ok = EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                                  reinterpret_cast<const unsigned char*>(dados->data()), dados->size());
  if (ok != 1) return Result::Fail("Assinatura não confere com o arquivo: " + arquivo);
  return Result::Ok();
}
