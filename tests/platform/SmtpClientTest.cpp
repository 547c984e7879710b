/*
 * Sends mail through TSmtpClient to the shared SmtpServer and checks what that server recorded.
 * WaitForSubject returns the path of a received message's record, or an empty string when none
 * arrives, and Field reads one named part of that record. Parameterised suites run one delivery
 * over each listener and security setting, and one failing send for each way a send must fail.
 * Each test uses its own subject, so checks on the shared server pick out only that test's
 * message.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/SmtpClient.h"
#include "support/SmtpServer.h"
#include "support/TempFolder.h"

namespace {

// Builds a loopback account whose CaFile always comes from the shared server, so calling it starts
// that server. When login is false, Username and Password stay as a new TSmtpAccount has them.
TSmtpAccount Account(int port, bool ssl, bool tls, bool login = true) {
  TSmtpAccount account;
  account.Host = "127.0.0.1";
  account.Port = port;
  account.SetSSL = ssl;
  account.SetTLS = tls;
  account.CaFile = SmtpServer::Shared().CaFile();
  if (login) {
    account.Username = SmtpServer::User();
    account.Password = SmtpServer::Password();
  }
  return account;
}

// The single To entry uses the address as its display name, which is why the expected To header
// quotes the address.
TMailMessage Message(const std::string& subject) {
  TMailMessage message;
  message.From = {"backup@loja.com.br", "Loja Exemplo"};
  message.To = {{"dono@loja.com.br", "dono@loja.com.br"}};
  message.Subject = subject;
  return message;
}

// A port on which nothing listens.
int ClosedPort() {
  // sin_port stays zero from the value-initialisation, so bind takes a free loopback port.
  // getsockname reads that port back, and the socket is closed without listening, so a connect to
  // it is refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

struct SecurityCase {
  const char* Name;
  // A pointer to a member function, so the port is read from the shared server only when the case
  // runs, as (server.*c.Port)().
  int (SmtpServer::*Port)() const;
  bool SSL;
  bool TLS;
  bool Login;
};

class SmtpClientSecurity : public ::testing::TestWithParam<SecurityCase> {};

TEST_P(SmtpClientSecurity, DeliversRecipientsNamesSubjectAndAttachmentBytes) {
  const SecurityCase& c = GetParam();
  SmtpServer& server = SmtpServer::Shared();
  TempFolder folder;
  std::string bytes;
  // 7919 is odd, so every 256 consecutive values of i give all 256 byte values, and the attachment
  // is binary rather than text.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) % 256);
  WriteFileText(folder.Path() + "backup.zip", bytes);
  WriteFileText(folder.Path() + "b.txt", "x");

  // c.Name keeps the five parameterised messages apart on the shared server.
  const std::string subject = std::string("Backup 14/05/2023 09:30 - Lója Ção ") + c.Name;
  TMailMessage message = Message(subject);
  message.From.Name = "Padaria São João";
  message.Cc = {{"socio@loja.com.br", "socio@loja.com.br"}, {"contador@escritorio.com.br", ""}};
  message.Bcc = {"oculto@loja.com.br"};
  message.Body = "Corpo com acentuação";
  // The second attachment is sent under a display name that differs from its file name and holds
  // non-ASCII text; the attachments field must list that name.
  message.Attachments = {{folder.Path() + "backup.zip", "backup.zip"}, {folder.Path() + "b.txt", "relatório.txt"}};
  TSmtpClient(Account((server.*c.Port)(), c.SSL, c.TLS, c.Login)).Send(message);

  // ASSERT rather than EXPECT, so Field is never read from an empty path.
  const std::string got = server.WaitForSubject(subject);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(SmtpServer::Field(got, "mail_from"), "backup@loja.com.br");
  // Envelope recipients follow the order To, Cc, Bcc.
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"),
            "dono@loja.com.br\nsocio@loja.com.br\ncontador@escritorio.com.br\noculto@loja.com.br");
  EXPECT_EQ(SmtpServer::Field(got, "from"), "Padaria São João <backup@loja.com.br>");
  EXPECT_EQ(SmtpServer::Field(got, "to"), "\"dono@loja.com.br\" <dono@loja.com.br>");
  EXPECT_EQ(SmtpServer::Field(got, "cc"), "\"socio@loja.com.br\" <socio@loja.com.br>, contador@escritorio.com.br");
  EXPECT_EQ(SmtpServer::Field(got, "header_names").find("Bcc"), std::string::npos);
  EXPECT_EQ(SmtpServer::Field(got, "body_type"), "text/plain");
  EXPECT_EQ(SmtpServer::Field(got, "body"), "Corpo com acentuação");
  EXPECT_EQ(SmtpServer::Field(got, "attachments"), "backup.zip\nrelatório.txt");
  // att-1 and att-2 follow the order of message.Attachments.
  EXPECT_TRUE(SameFileBytes(got + "/att-1", folder.Path() + "backup.zip"));
  EXPECT_TRUE(SameFileBytes(got + "/att-2", folder.Path() + "b.txt"));
}

// The lambda turns each Name into the test's suffix. The last case sets both flags on the
// implicit-TLS port and must still deliver.
INSTANTIATE_TEST_SUITE_P(
    Listeners, SmtpClientSecurity,
    ::testing::Values(SecurityCase{"PlainWithoutLogin", &SmtpServer::PlainPort, false, false, false},
                      SecurityCase{"PlainWithLogin", &SmtpServer::PlainPort, false, false, true},
                      SecurityCase{"StartTls", &SmtpServer::StartTlsPort, false, true, true},
                      SecurityCase{"ImplicitTls", &SmtpServer::TlsPort, true, false, true},
                      SecurityCase{"ImplicitTlsWithStartTlsFlag", &SmtpServer::TlsPort, true, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The account is made when the case runs, not when the cases are registered: the shared
// server must not start in every run of this program.
struct FailureCase {
  const char* Name;
  // A function rather than an account; the captureless lambdas in the cases convert to this
  // pointer.
  TSmtpAccount (*MakeAccount)();
  std::string Attachment;  // a path that does not exist, when set
};

class SmtpClientFailure : public ::testing::TestWithParam<FailureCase> {};

// Each case must throw ESmtpError and leave nothing under its subject on the server.
TEST_P(SmtpClientFailure, RaisesAndDeliversNothing) {
  const FailureCase& c = GetParam();
  const std::string subject = std::string("falha ") + c.Name;
  TMailMessage message = Message(subject);
  if (!c.Attachment.empty()) message.Attachments = {{c.Attachment, "x.zip"}};
  TSmtpClient client(c.MakeAccount());
  // Bounds how long a case that cannot connect may wait.
  client.ConnectTimeoutSeconds = 5;
  EXPECT_THROW(client.Send(message), ESmtpError);
  EXPECT_TRUE(SmtpServer::Shared().WaitForSubject(subject, 0).empty());
}

// Login over STARTTLS with a password the server rejects.
TSmtpAccount WrongPassword() {
  TSmtpAccount account = Account(SmtpServer::Shared().StartTlsPort(), false, true);
  account.Password = "errada";
  return account;
}
// With CaFile cleared, the client has no way to trust the server's certificate, so the TLS
// handshake must fail.
TSmtpAccount UntrustedCertificate() {
  TSmtpAccount account = Account(SmtpServer::Shared().TlsPort(), true, false);
  account.CaFile.clear();
  return account;
}
TSmtpAccount WrongHostName() {
  TSmtpAccount account = Account(SmtpServer::Shared().TlsPort(), true, false);
  account.Host = "127.0.0.2";  // the certificate names 127.0.0.1 only
  return account;
}

// StartTlsNotOffered and MissingAttachment turn login off, so a refused login cannot be what makes
// them fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpClientFailure,
    ::testing::Values(
        FailureCase{"RefusedLogin", WrongPassword, ""},
        FailureCase{"NothingListening", [] { return Account(ClosedPort(), false, false); }, ""},
        FailureCase{"UntrustedCertificate", UntrustedCertificate, ""},
        FailureCase{"CertificateForAnotherHost", WrongHostName, ""},
        // The plain listener offers no STARTTLS; the send must not go on in clear text.
        FailureCase{"StartTlsNotOffered", [] { return Account(SmtpServer::Shared().PlainPort(), false, true, false); },
                    ""},
        FailureCase{"MissingAttachment",
                    [] { return Account(SmtpServer::Shared().PlainPort(), false, false, false); },
                    "/nao/existe/backup.zip"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SmtpClient, MessageWithoutRecipientsRaises) {
  TMailMessage message = Message("sem destinatário");
  // Message sets no Cc or Bcc, so clearing To leaves no recipient at all.
  message.To.clear();
  EXPECT_THROW(TSmtpClient(Account(SmtpServer::Shared().PlainPort(), false, false, false)).Send(message), ESmtpError);
}

TEST(SmtpClient, LineBreaksInSubjectAndNamesCannotAddHeadersOrRecipients) {
  SmtpServer& server = SmtpServer::Shared();
  TMailMessage message = Message("Backup\r\nBcc: intruso@fora.com\r\nX-Injetado: 1");
  message.From.Name = "Loja\r\nX-Injetado: 2";
  // The quote in the name must not close the quoted string early, and rcpt_tos must still hold
  // only the real address.
  message.To = {{"dono@loja.com.br", "Dono\"\r\nBcc: intruso@fora.com"}};
  TSmtpClient(Account(server.PlainPort(), false, false, false)).Send(message);

  const std::string got = server.WaitForSubject("Backup  Bcc: intruso@fora.com  X-Injetado: 1");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"), "dono@loja.com.br");
  const std::string headers = SmtpServer::Field(got, "header_names");
  EXPECT_EQ(headers.find("X-Injetado"), std::string::npos);
  EXPECT_EQ(headers.find("Bcc"), std::string::npos);
  EXPECT_EQ(SmtpServer::Field(got, "from"), "\"Loja  X-Injetado: 2\" <backup@loja.com.br>");
}

// Covers the HTML body type, a subject longer than one encoded word, and the reading-confirmation
// header.
TEST(SmtpClient, HtmlBodyLongUtf8SubjectAndReadingConfirmation) {
  SmtpServer& server = SmtpServer::Shared();
  // Long enough to need several encoded words; each must decode on its own.
  std::string subject = "Relatório ";
  for (int i = 0; i < 12; ++i) subject += "ação çãõ éíú ";
  subject += "fim";
  TMailMessage message = Message(subject);
  message.IsHTML = true;
  message.Body = "<p>Olá</p>";
  message.ReadingConfirmation = true;
  TSmtpClient(Account(server.PlainPort(), false, false, false)).Send(message);

  const std::string got = server.WaitForSubject(subject);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(SmtpServer::Field(got, "body_type"), "text/html");
  EXPECT_EQ(SmtpServer::Field(got, "body"), "<p>Olá</p>");
  // The confirmation header names the sender, formatted as the From mailbox.
  EXPECT_EQ(SmtpServer::Field(got, "read_confirm"), "\"Loja Exemplo\" <backup@loja.com.br>");
}

}  // namespace
