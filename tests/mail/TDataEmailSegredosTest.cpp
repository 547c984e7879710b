// The fallback mail account read from Segredos.ini, the service's private settings file,
// ahead of Config.ini; a file other accounts could read or change is never used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "mail/MailFixture.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

using Lines = std::vector<std::string>;

// Blanks the stored account in the constructor, before any test writes its files, so every test
// here goes through the fallback.
class TDataEmailSegredos : public MailFixture {
 protected:
  TDataEmailSegredos() { Sql("UPDATE CONFIG_MAIL SET USERNAME = '', HOST = 'nao.usado', PORT = 1"); }

  // Segredos.ini sits in the program's folder.
  std::string SecretsPath() const { return Program.Path() + "Segredos.ini"; }
  void WriteSecrets(const std::string& text, mode_t mode) const {
    WriteFileText(SecretsPath(), text);
    // chmod runs after the write, so the mode is exactly the one given and does not depend on the
    // umask or on an earlier file.
    ASSERT_EQ(chmod(SecretsPath().c_str(), mode), 0);
  }
  // Keeps whatever Config.ini already holds and adds the section at its end.
  void AppendConfigIni(const std::string& text) const { WriteConfigIni(ReadFileText(ConfigIniPath()) + text); }
};

TEST_F(TDataEmailSegredos, PasswordFromThePrivateFileSendsThroughTheFallbackAccount) {
  // The deployment the file is for: Config.ini names the account but holds no password.
  AppendConfigIni("[EmailPadrao]\nEndereco=" + SmtpServer::User() + "\nHost=127.0.0.1\nPorta=" +
                  std::to_string(Server.TlsPort()) + "\n");
  // Mode 0600: read and write for the owner only. The password then comes only from this file and
  // the other keys from Config.ini.
  WriteSecrets("[EmailPadrao]\nSenha=" + SmtpServer::Password() + "\n", 0600);
  Start();
  Session.Parametros().GravaParametro("EmailArquivoCA", TValue(Server.CaFile()));
  TDataEmail email(nullptr, &Session);
  email.NovoEmail();
  email.RegistraAssunto("senha do arquivo de segredos");
  email.RegistraEndereco("dono@loja.com.br");
  ASSERT_TRUE(email.EnviaEmail()) << Log();
  const std::string got = Server.WaitForSubject("senha do arquivo de segredos");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(SmtpServer::Field(got, "mail_from"), SmtpServer::User());
  // An accepted file leaves no "Arquivo de segredos" line in the log.
  EXPECT_EQ(Log().find("Arquivo de segredos"), std::string::npos);
  EXPECT_EQ(Log().find(SmtpServer::Password()), std::string::npos) << "the SMTP password reached the log";
}

struct SecretsCase {
  const char* Name;
  mode_t Mode;
  bool OtherOwner;
  bool Used;
  // Line is followed by the file's path in parentheses and a ";".
  std::string Line;  // written between the entry and the result line when not Used
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const SecretsCase& c, std::ostream* out) { *out << c.Name; }

class TDataEmailSegredosModo : public TDataEmailSegredos, public ::testing::WithParamInterface<SecretsCase> {};

// Both files name Senha and Host. The private file's values win only when it is accepted; Endereco
// and Porta exist only in Config.ini, so they come from there in every case.
TEST_P(TDataEmailSegredosModo, KeysOverrideConfigIniOnlyWhileTheFileIsPrivate) {
  const SecretsCase& c = GetParam();
  AppendConfigIni("[EmailPadrao]\nEndereco=config@loja.com.br\nHost=smtp.config.example\nSenha=senha-da-config\n"
                  "Porta=587\n");
  WriteSecrets("[EmailPadrao]\nSenha=senha-dos-segredos\nHost=smtp.segredos.example\n", c.Mode);
  if (c.OtherOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
    // 65534 is used as another user's and group's id; changing a file's owner is refused to anyone
    // but root, hence the skip above.
    ASSERT_EQ(chown(SecretsPath().c_str(), 65534, 65534), 0);
  }
  Start();
  TDataEmail email(nullptr, &Session);
  MailLines();
  // ConfiguraEmail is called directly, so the log holds only its own lines.
  ASSERT_TRUE(email.ConfiguraEmail(true));
  const TSmtpAccount& account = email.Mail().Account;
  EXPECT_EQ(account.Password, c.Used ? "senha-dos-segredos" : "senha-da-config");
  EXPECT_EQ(account.Host, c.Used ? "smtp.segredos.example" : "smtp.config.example");
  EXPECT_EQ(account.Username, "config@loja.com.br") << "a key the file lacks comes from Config.ini";
  EXPECT_EQ(account.Port, 587);

  Lines expected = {"DataEmail.ConfiguraEmail:", "-FPadraoSeEmBranco = Sim;"};
  if (!c.Used) expected.push_back(c.Line + " (" + SecretsPath() + ");");
  expected.insert(expected.end(), {"DataEmail.ConfiguraEmail = Sim;", "DataEmail.ConfiguraEmail;"});
  EXPECT_EQ(MailLines(), expected);
  // "senha-d" is the common prefix of both passwords, so one search covers both.
  EXPECT_EQ(Log().find("senha-d"), std::string::npos) << "a password reached the log";
}

const std::string PermissoesAbertas = "-Arquivo de segredos ignorado, permissões abertas demais";

// Owner read-write and owner read-only are accepted. Any group or other bit, read or write, makes
// the file ignored, as does another owner.
INSTANTIATE_TEST_SUITE_P(
    Cases, TDataEmailSegredosModo,
    ::testing::Values(SecretsCase{"OwnerReadWrite", 0600, false, true, ""},
                      SecretsCase{"OwnerReadOnly", 0400, false, true, ""},
                      SecretsCase{"GroupReadable", 0640, false, false, PermissoesAbertas},
                      SecretsCase{"OthersReadable", 0604, false, false, PermissoesAbertas},
                      // Whoever can change the host receives the password at the next send.
                      SecretsCase{"GroupWritable", 0620, false, false, PermissoesAbertas},
                      SecretsCase{"OwnedByAnotherUser", 0600, true, false,
                                  "-Arquivo de segredos ignorado, pertence a outro usuário"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
