#pragma once

#include <string>
#include <vector>

#include "support/FileStub.h"
#include "support/PythonStub.h"
#include "support/TempFolder.h"

// The company's digital certificate as a test CA issues it: an RSA key and its
// certificate (subject "/CN=<cn>") in a password-protected PFX, made with the openssl
// command line; empty when openssl failed.
class CertificadoCliente {
 public:
  explicit CertificadoCliente(const std::string& cn = "Papelaria Ipe:34567891000184");
  const std::string& CaFile() const { return FCa; }
  // The PFX's bytes and its password.
  const std::string& Pfx() const { return FPfx; }
  static const char* Senha() { return "S3nh@-DFe"; }

 private:
  TempFolder FDir;
  std::string FCa, FPfx;
};

// The stand-in of the national distribution service (tools/dfestub/dfestub.py): HTTPS
// under its own test CA (CaFile), requiring a client certificate from Cliente's CA.
class DFeStub : public TestCertificates, public PythonStub {
 public:
  explicit DFeStub(const CertificadoCliente& cliente);

  struct Documento {
    int NSU;
    std::string Schema;  // "resNFe_v1.01.xsd"
    std::string Xml;
  };
  // Pages of perPage documents after the requested NSU (137 once none is left); maxNSU
  // below 0: the highest document's NSU.
  void Documentos(const std::vector<Documento>& documentos, int perPage, int maxNSU = -1) const;
  // "stuck" (138, the NSU never advances), "refuse" (cStat, no documents), "drop", "fault".
  void Mode(const std::string& mode, const std::string& cStat = "656") const;
  // Every request answered with this text as it is (HTTP 200): a hostile peer's answer.
  void Resposta(const std::string& corpo) const;

  struct Request {
    std::string ContentType;
    std::string ClientSubject;
    std::vector<std::string> Problems;
    std::string TpAmb, CUFAutor, CNPJ, UltNSU;
  };
  std::vector<Request> Requests() const;

  std::string Url() const { return "https://127.0.0.1:" + std::to_string(Port()) + "/NFeDistribuicaoDFe.asmx"; }
};
