#pragma once

#include <string>
#include <vector>

#include "support/PythonStub.h"
#include "support/TempFolder.h"

// A test CA and a server certificate for 127.0.0.1 signed by it, made with the openssl
// command line in a temporary folder; empty paths when openssl failed.
class TestCertificates {
 public:
  explicit TestCertificates(bool make);
  const std::string& CaFile() const { return FCa; }
  const std::string& CertFile() const { return FCert; }
  const std::string& KeyFile() const { return FKey; }

 private:
  TempFolder FDir;
  std::string FCa, FCert, FKey;
};

// The file server stand-in (tools/filestub/filestub.py): serves the files put with Put,
// over HTTP or, with tls, HTTPS under a certificate of its own test CA.
class FileStub : public TestCertificates, public PythonStub {
 public:
  explicit FileStub(bool tls = false);

  void Put(const std::string& name, const std::string& content) const;
  // "normal", "drop" or "stall" (half the body, then the connection closed or idle), or
  // "chunked" (the whole body with no length announced), for every path or only those given.
  void Mode(const std::string& mode, const std::vector<std::string>& only = {}) const;
  // The paths asked for so far, in order.
  std::vector<std::string> Paths() const;

  // "http://127.0.0.1:<port>/" or "https://..."
  std::string BaseUrl() const;

 private:
  bool FTls;
};
