#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

#include "support/TempFolder.h"

// A real SMTP server (Debian's python3-aiosmtpd) on 127.0.0.1 with three listeners:
// plain, STARTTLS required, and TLS from the start, all with a server certificate for
// 127.0.0.1 signed by a CA made for this run. Login is optional on the plain listener;
// only User()/Password() are accepted. One server serves a whole test program.
class SmtpServer {
 public:
  static SmtpServer& Shared();
  ~SmtpServer();
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  int PlainPort() const { return FPorts[0]; }
  int StartTlsPort() const { return FPorts[1]; }
  int TlsPort() const { return FPorts[2]; }
  std::string CaFile() const { return FFolder.Path() + "ca.pem"; }
  static std::string User() { return "loja@exemplo.com.br"; }
  static std::string Password() { return "segredo-smtp-1"; }

  // The folder of the first received message whose decoded subject is this text, with
  // one file per field (mail_from, rcpt_tos, from, to, cc, subject, body, body_type,
  // attachments, read_confirm, header_names: ".txt") and the decoded attachments
  // att-1, att-2, ...; empty when none arrived within the time.
  std::string WaitForSubject(const std::string& subject, int timeoutSeconds = 20) const;
  // The folders of every message received so far whose decoded subject is this text, in
  // no order; a message is listed once its DATA was accepted, so right after a send.
  std::vector<std::string> Received(const std::string& subject) const;
  // Read one field of a message folder.
  static std::string Field(const std::string& messageFolder, const std::string& name);

 private:
  SmtpServer();
  void MakeCertificates() const;

  TempFolder FFolder;
  pid_t FPid = -1;
  int FStdin = -1;
  int FPorts[3] = {0, 0, 0};
};

// True when both files exist and hold the same bytes.
bool SameFileBytes(const std::string& a, const std::string& b);
