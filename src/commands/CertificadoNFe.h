#pragma once

#include <memory>
#include <string>

// An issuer's digital certificate read from its PFX (PKCS#12) bytes: the certificate
// with its private key, for a client that signs or connects with it. Kept in memory
// only; Descricao gives what may be logged (size, SHA-256 fingerprint, subject, validity),
// never the bytes or the password.
class TCertificadoNFe {
 public:
  // Parses the PFX with the password. Null with the reason in erro when the bytes are
  // not a PKCS#12 file, the password does not open it, or it holds no certificate or key.
  static std::unique_ptr<TCertificadoNFe> Carrega(const std::string& pfx, const std::string& senha,
                                                   std::string& erro);
  ~TCertificadoNFe();
  TCertificadoNFe(const TCertificadoNFe&) = delete;
  TCertificadoNFe& operator=(const TCertificadoNFe&) = delete;

  // The PFX as stored and its password, for a client that loads it itself.
  const std::string& DadosPFX() const { return FPfx; }
  const std::string& Senha() const { return FSenha; }
  // The parsed certificate and key (OpenSSL X509 and EVP_PKEY, owned by this object).
  void* Certificado() const { return FCertificado; }
  void* ChavePrivada() const { return FChave; }

  // Upper-case hex pairs joined by ":", as "openssl x509 -fingerprint -sha256" prints.
  const std::string& ImpressaoDigital() const { return FImpressao; }
  const std::string& Titular() const { return FTitular; }
  const std::string& ValidoDe() const { return FValidoDe; }
  const std::string& ValidoAte() const { return FValidoAte; }
  // "<size> bytes, SHA-256 <fingerprint>, <subject>, <from> a <to>".
  std::string Descricao() const;

 private:
  TCertificadoNFe() = default;

  std::string FPfx;
  std::string FSenha;
  void* FCertificado = nullptr;
  void* FChave = nullptr;
  std::string FImpressao;
  std::string FTitular;
  std::string FValidoDe;
  std::string FValidoAte;
};
