#include "support/FileStub.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/ChavesAssinatura.h"

namespace {

std::vector<std::string> TlsArguments(const TestCertificates& certificates, bool tls) {
  if (!tls) return {};
  return {"--cert", certificates.CertFile(), "--key", certificates.KeyFile()};
}

}  // namespace

TestCertificates::TestCertificates(bool make) {
  if (!make) return;
  const std::string d = FDir.Path();
  WriteFileText(d + "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
  const bool ok =
      Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
               d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj", "/CN=Tirsel Teste CA"}) &&
      Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
               d + "server.key", "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"}) &&
      Openssl({"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
               "-CAcreateserial", "-out", d + "server.pem", "-days", "2", "-extfile", d + "ext.cnf"});
  if (!ok) return;
  FCa = d + "ca.pem";
  FCert = d + "server.pem";
  FKey = d + "server.key";
}

FileStub::FileStub(bool tls)
    : TestCertificates(tls), PythonStub("filestub/filestub.py", TlsArguments(*this, tls)), FTls(tls) {}

void FileStub::Put(const std::string& name, const std::string& content) const {
  std::ofstream out(Dir() + "files/" + name, std::ios::binary);
  out << content;
}

void FileStub::Mode(const std::string& mode, const std::vector<std::string>& only) const {
  nlohmann::json control{{"mode", mode}};
  if (!only.empty()) control["only"] = only;
  WriteControl(control.dump());
}

std::vector<std::string> FileStub::Paths() const {
  std::vector<std::string> paths;
  for (const nlohmann::json& entry : Recorded()) paths.push_back(entry["path"]);
  return paths;
}

std::string FileStub::BaseUrl() const {
  return std::string(FTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port()) + "/";
}
