#include "support/DFeStub.h"

#include <nlohmann/json.hpp>

#include "support/ChavesAssinatura.h"

CertificadoCliente::CertificadoCliente(const std::string& cn) {
  const std::string d = FDir.Path();
  const bool ok =
      Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
               d + "ca.key", "-out", d + "ca.pem", "-days", "2", "-subj", "/CN=Tirsel Teste AC Clientes"}) &&
      Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "cliente.key", "-out", d + "cliente.csr",
               "-subj", "/CN=" + cn}) &&
      Openssl({"x509", "-req", "-in", d + "cliente.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
               "-CAcreateserial", "-out", d + "cliente.pem", "-days", "2"}) &&
      Openssl({"pkcs12", "-export", "-inkey", d + "cliente.key", "-in", d + "cliente.pem", "-out", d + "cliente.pfx",
               "-passout", std::string("pass:") + Senha()});
  if (!ok) return;
  FCa = d + "ca.pem";
  FPfx = ReadFileText(d + "cliente.pfx");
}

DFeStub::DFeStub(const CertificadoCliente& cliente)
    : TestCertificates(true),
      PythonStub("dfestub/dfestub.py",
                 {"--cert", CertFile(), "--key", KeyFile(), "--client-ca", cliente.CaFile()}) {}

void DFeStub::Documentos(const std::vector<Documento>& documentos, int perPage, int maxNSU) const {
  nlohmann::json lista = nlohmann::json::array();
  for (const Documento& d : documentos) lista.push_back({{"nsu", d.NSU}, {"schema", d.Schema}, {"xml", d.Xml}});
  nlohmann::json control{{"documents", lista}, {"perPage", perPage}};
  if (maxNSU >= 0) control["maxNSU"] = maxNSU;
  WriteControl(control.dump());
}

void DFeStub::Mode(const std::string& mode, const std::string& cStat) const {
  WriteControl(nlohmann::json{{"mode", mode}, {"cStat", cStat}, {"xMotivo", "Rejeição: Consumo Indevido"}}.dump());
}

void DFeStub::Resposta(const std::string& corpo) const {
  WriteControl(nlohmann::json{{"mode", "raw"}, {"body", corpo}}.dump());
}

std::vector<DFeStub::Request> DFeStub::Requests() const {
  std::vector<Request> requests;
  const auto texto = [](const nlohmann::json& entry, const char* name) {
    return entry.contains(name) && entry[name].is_string() ? entry[name].get<std::string>() : std::string();
  };
  for (const nlohmann::json& entry : Recorded()) {
    Request request;
    request.ContentType = texto(entry, "content_type");
    request.ClientSubject = texto(entry, "client_subject");
    for (const auto& problem : entry["problems"]) request.Problems.push_back(problem.get<std::string>());
    request.TpAmb = texto(entry, "tpAmb");
    request.CUFAutor = texto(entry, "cUFAutor");
    request.CNPJ = texto(entry, "CNPJ");
    request.UltNSU = texto(entry, "ultNSU");
    requests.push_back(std::move(request));
  }
  return requests;
}
