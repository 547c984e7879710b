/*
 * Checks how operation configuration loads the issuer's certificate from CONFIG_CERTIFICADO. SetUp
 * makes a real password-protected PFX with the openssl tool and records its SHA-256 fingerprint.
 * Each test writes a certificate row, runs ConfiguraNFe or ConfiguraNFCe and checks the loaded
 * certificate, the copied library settings and the log. The log may carry the PFX's size and
 * fingerprint, but not the password or the file's bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/CertificadoNFe.h"
#include "commands/OperacaoFixture.h"
#include "common/TextHelpers.h"
#include "support/ChavesAssinatura.h"
#include "support/TempFolder.h"

namespace {

const char* const kSenha = "S3nh@-do-PFX";

// The issuer's certificate made as a shop gets it: an RSA key with its certificate in a
// password-protected PFX; the fingerprint as openssl prints it.
class OperacaoCertificadoTest : public OperacaoFixture {
 protected:
  void SetUp() override {
    OperacaoFixture::SetUp();
    const std::string d = FPasta.Path();
    // A self-signed certificate for 30 days with an unencrypted key, then packed with the key into
    // a PFX under kSenha.
    ASSERT_TRUE(Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "chave.pem", "-out",
                         d + "cert.pem", "-days", "30", "-subj", "/CN=Papelaria Ipe:34567891000184"}));
    ASSERT_TRUE(Openssl({"pkcs12", "-export", "-inkey", d + "chave.pem", "-in", d + "cert.pem", "-out",
                         d + "cert.pfx", "-passout", std::string("pass:") + kSenha}));
    ASSERT_TRUE(Openssl({"x509", "-in", d + "cert.pem", "-noout", "-fingerprint", "-sha256", "-out", d + "fp.txt"}));
    Pfx = ReadFileText(d + "cert.pfx");
    const std::string fp = ReadFileText(d + "fp.txt");
    // The text after the '=' of openssl's output is kept and trimmed; 32 bytes as two hex digits
    // each, with 31 colons between them, give 95 characters.
    Impressao = Trim(fp.substr(fp.find('=') + 1));
    ASSERT_EQ(Impressao.size(), 95u) << fp;
  }

  void Certificado(int tipo, const TValue& pfx, const std::string& serie, const std::string& senha) const {
    // The row is for issuer 1 and sets the library choices to 4, 3, 2, 4 and 5, which the first
    // test expects back; the const_cast lets this const helper pass the session's connection to
    // UpdateSQL.
    UpdateSQL(const_cast<TDataSession&>(Session).ConDADOS,
              "INSERT INTO CONFIG_CERTIFICADO (ID_EMITENTE, TIPO, ARQUIVO_PFX, NUMERO_SERIE, SENHA, SSLLIB, CRYPTLIB, "
              "HTTPLIB, SSLXMLSIGNLIB, SSLTYPE) VALUES (1, :TIPO, :PFX, :SERIE, :SENHA, 4, 3, 2, 4, 5)",
              {tipo, pfx, serie, senha});
  }

  std::string Pfx, Impressao;

 private:
  TempFolder FPasta;
};

TEST_F(OperacaoCertificadoTest, APfxThatOpensIsKeptInMemoryAndOnlyItsFingerprintLogged) {
  // Type 1 with the PFX bytes, no serial number and the right password.
  Certificado(1, Pfx, "", kSenha);
  ASSERT_TRUE(Operacao.ConfiguraNFe(0, 0));

  const TCertificadoNFe* certificado = Operacao.Certificado();
  ASSERT_NE(certificado, nullptr);
  EXPECT_EQ(certificado->ImpressaoDigital(), Impressao);
  EXPECT_EQ(certificado->DadosPFX(), Pfx);
  EXPECT_EQ(certificado->Senha(), kSenha);
  EXPECT_NE(certificado->Certificado(), nullptr);
  EXPECT_NE(certificado->ChavePrivada(), nullptr);
  const TConfiguracoesNFe& cfg = Operacao.ConfiguracoesNFe();
  EXPECT_EQ(cfg.Geral.SSLLib, 4);
  EXPECT_EQ(cfg.Geral.SSLCryptLib, 3);
  EXPECT_EQ(cfg.Geral.SSLHttpLib, 2);
  EXPECT_EQ(cfg.Geral.SSLXmlSignLib, 4);
  EXPECT_EQ(cfg.SSLType, 5);

  const std::string log = Log();
  const std::string dados = "-NFe.Configuracoes.Certificados.DadosPFX = " + std::to_string(Pfx.size()) +
                            " bytes, SHA-256 " + Impressao + ", ";
  EXPECT_NE(log.find(dados), std::string::npos);
  EXPECT_NE(log.find("DataOperacao.ConfiguraNFeCertificado = OK;"), std::string::npos);
  EXPECT_EQ(log.find(kSenha), std::string::npos);
  // Samples a 12-byte slice every 64 bytes across the PFX; none may appear in the log.
  for (std::size_t at = 0; at + 12 <= Pfx.size(); at += 64) EXPECT_EQ(log.find(Pfx.substr(at, 12)), std::string::npos);

  // An issuer without a certificate row does not inherit the one configured before.
  Dados.Run("DELETE FROM CONFIG_CERTIFICADO;");
  // ConfiguraNFCe reads the row again, finds none and clears the certificate.
  ASSERT_TRUE(Operacao.ConfiguraNFCe(0));
  EXPECT_EQ(Operacao.Certificado(), nullptr);
  EXPECT_EQ(Operacao.ConfiguracoesNFe().Certificados.DadosPFX, "");
}

TEST_F(OperacaoCertificadoTest, ACertificateThatCannotBeUsedHereStaysUnset) {
  struct Case {
    int tipo;
    TValue pfx;
    std::string serie, senha, linha;
  };
  // Wrong password, bytes that are not a PFX, an empty PFX, and type 0 with only a serial number.
  for (const Case& c :
       {Case{1, Pfx, "", "senha-errada", "-Certificado não carregado: O certificado não abre com a senha informada"},
        Case{1, std::string("não é um PFX"), "", kSenha,
             "-Certificado não carregado: O arquivo não é um certificado PFX"},
        Case{1, TValue(), "", kSenha, "-Certificado não carregado: arquivo PFX vazio;"},
        Case{0, TValue(), "1A2B3C4D5E6F", kSenha,
             "-Certificado do repositório do Windows (número de série 1A2B3C4D5E6F) não disponível neste "
             "sistema;"}}) {
    SCOPED_TRACE(c.linha);
    Dados.Run("DELETE FROM CONFIG_CERTIFICADO;");
    Certificado(c.tipo, c.pfx, c.serie, c.senha);
    Mark();
    // A new module for each case, so no certificate from an earlier case can remain.
    TDataOperacao operacao(nullptr, &Session);
    // An unusable certificate does not fail configuration: true is returned with the certificate
    // unset.
    EXPECT_TRUE(operacao.ConfiguraNFe(0, 0));
    EXPECT_EQ(operacao.Certificado(), nullptr);
    EXPECT_EQ(operacao.ConfiguracoesNFe().Certificados.DadosPFX, "");
    // The serial number is copied as stored even when nothing loads.
    EXPECT_EQ(operacao.ConfiguracoesNFe().Certificados.NumeroSerie, c.serie);
    const std::string log = Log();
    EXPECT_NE(log.find(c.linha), std::string::npos);
    EXPECT_NE(log.find("-NFe.Configuracoes.Certificados.DadosPFX = ;"), std::string::npos);
    EXPECT_EQ(log.find("DataOperacao.ConfiguraNFeCertificado = OK;"), std::string::npos);
    EXPECT_EQ(log.find(kSenha), std::string::npos);
    EXPECT_EQ(log.find("senha-errada"), std::string::npos);
    // NFCe reads the same row.
    EXPECT_TRUE(operacao.ConfiguraNFCe(0));
    EXPECT_EQ(operacao.Certificado(), nullptr);
  }
}

}  // namespace
