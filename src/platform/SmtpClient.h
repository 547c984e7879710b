#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// The SMTP transport: one message, sent synchronously through libcurl (OpenSSL).
// Certificates are always verified; nothing here writes the password anywhere.

class ESmtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TSmtpAccount {
  std::string Host;
  int Port = 25;
  std::string Username;  // blank: no login
  std::string Password;
  bool SetSSL = false;   // TLS from the connection's start (smtps)
  bool SetTLS = false;   // STARTTLS required; the send fails when the server does not offer it
  // A PEM file with further CAs to trust besides the system store (the shop's own server).
  std::string CaFile;
};

struct TMailbox {
  std::string Address;
  std::string Name;  // display name, may be blank
};

struct TMailAttachment {
  std::string Path;      // read while the message is sent, never whole in memory
  std::string FileName;  // the name the recipient sees
};

struct TMailMessage {
  TMailbox From;
  std::vector<TMailbox> To;
  std::vector<TMailbox> Cc;
  std::vector<std::string> Bcc;  // envelope only, never in a header
  std::string Subject;
  std::string Body;
  bool IsHTML = false;
  bool ReadingConfirmation = false;  // asks for a reading confirmation to the sender
  std::vector<TMailAttachment> Attachments;
};

class TSmtpClient {
 public:
  explicit TSmtpClient(TSmtpAccount account) : FAccount(std::move(account)) {}

  // Tries the whole dialogue up to Attempts times and raises ESmtpError with the last
  // failure after that. An attachment that cannot be opened, or a message without any
  // recipient, raises at once.
  void Send(const TMailMessage& message) const;

  int Attempts = 3;
  int ConnectTimeoutSeconds = 30;

 private:
  TSmtpAccount FAccount;
};
