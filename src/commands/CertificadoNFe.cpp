/*
 * Loads a PKCS#12 certificate with OpenSSL. It keeps the parsed certificate and key next to the
 * raw PFX and password, and works out the printable details ahead of time: fingerprint, subject
 * and validity. The object owns the X509 and EVP_PKEY and frees them in its destructor.
 */
#include "commands/CertificadoNFe.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdio>

namespace {

// Reports only the oldest queued OpenSSL error, then clears the queue so later calls pick up no
// stale errors; with nothing queued, the prefix stands alone.
std::string ErroOpenssl(const std::string& prefixo) {
  const unsigned long codigo = ERR_get_error();
  ERR_clear_error();
  if (codigo == 0) return prefixo;
  char texto[256];
  ERR_error_string_n(codigo, texto, sizeof texto);
  return prefixo + " (" + texto + ")";
}

std::string TextoBio(BIO* bio) {
  char* dados = nullptr;
  const long tamanho = BIO_get_mem_data(bio, &dados);
  // A memory BIO's bytes are not NUL-terminated, so the length is given explicitly.
  return tamanho > 0 ? std::string(dados, static_cast<std::size_t>(tamanho)) : std::string();
}

std::string Momento(const ASN1_TIME* momento) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || !momento || ASN1_TIME_print(bio.get(), momento) != 1) return {};
  return TextoBio(bio.get());
}

std::string NomeTitular(X509* certificado) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  const unsigned long formato = XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB;  // UTF-8 as it is
  if (!bio || X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificado), 0, formato) < 0) return {};
  return TextoBio(bio.get());
}

}  // namespace

std::unique_ptr<TCertificadoNFe> TCertificadoNFe::Carrega(const std::string& pfx, const std::string& senha,
                                                           std::string& erro) {
  // Cleared first so that ErroOpenssl reports an error from this load, not one left over from an
  // earlier call.
  ERR_clear_error();
  // d2i_PKCS12 advances the pointer it is given, so a local copy is passed.
  const auto* inicio = reinterpret_cast<const unsigned char*>(pfx.data());
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &inicio, static_cast<long>(pfx.size())),
                                                      PKCS12_free);
  if (!p12) {
    erro = ErroOpenssl("O arquivo não é um certificado PFX");
    return nullptr;
  }
  EVP_PKEY* chave = nullptr;
  X509* certificado = nullptr;
  if (PKCS12_parse(p12.get(), senha.c_str(), &chave, &certificado, nullptr) != 1) {
    erro = ErroOpenssl("O certificado não abre com a senha informada");
    return nullptr;
  }
  // Ownership moves to the object before the null check, so an early return still frees whichever
  // of the two PKCS12_parse did return.
  std::unique_ptr<TCertificadoNFe> resultado(new TCertificadoNFe());
  resultado->FCertificado = certificado;
  resultado->FChave = chave;
  if (!certificado || !chave) {
    erro = "O arquivo PFX não contém certificado e chave privada";
    return nullptr;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (X509_digest(certificado, EVP_sha256(), digest, &tamanho) != 1) {
    erro = ErroOpenssl("Não foi possível calcular a impressão digital do certificado");
    return nullptr;
  }
  for (unsigned int i = 0; i < tamanho; ++i) {
    char par[4];
    // The first pair has no colon, and par fits ":XX" and its terminator. Bytes 0xAB, 0x01 give
    // "AB:01"; SHA-256's 32 bytes give 95 characters.
    std::snprintf(par, sizeof par, i ? ":%02X" : "%02X", digest[i]);
    resultado->FImpressao += par;
  }
  resultado->FTitular = NomeTitular(certificado);
  resultado->FValidoDe = Momento(X509_get0_notBefore(certificado));
  resultado->FValidoAte = Momento(X509_get0_notAfter(certificado));
  resultado->FPfx = pfx;
  resultado->FSenha = senha;
  return resultado;
}

TCertificadoNFe::~TCertificadoNFe() {
  // Both free functions accept null, so an object with only one of the two set is destroyed
  // without checks.
  X509_free(static_cast<X509*>(FCertificado));
  EVP_PKEY_free(static_cast<EVP_PKEY*>(FChave));
}

std::string TCertificadoNFe::Descricao() const {
  std::string texto = std::to_string(FPfx.size());
  texto.append(" bytes, SHA-256 ").append(FImpressao);
  if (!FTitular.empty()) texto.append(", ").append(FTitular);
  // The range is written only when the start is known, and the end is appended as it is, even when
  // empty.
  if (!FValidoDe.empty()) texto.append(", ").append(FValidoDe).append(" a ").append(FValidoAte);
  return texto;
}
