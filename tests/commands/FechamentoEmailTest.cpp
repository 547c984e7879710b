// The closing's mail through the real SMTP server: who receives it, as what, and what is
// attached.
#include <gtest/gtest.h>

#include <string>

#include "commands/FechamentoFixture.h"

namespace {

// Adds a closing with two archived files and an accountant to the data FechamentoFixture provides,
// then sends the closing's mail through TDataSuporte.
class FechamentoEmailTest : public FechamentoFixture {
 protected:
  // The company already has one address from the fixture, which the trace lists as Email 0; the
  // two added here follow it in insertion order.
  FechamentoEmailTest() {
    // The company with three addresses, first the demo shop's own, and an accountant with
    // one.
    Sql("INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, 'fiscal@papelaria-ipe.example')");
    Sql("INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (1, 'socio@papelaria-ipe.example')");
    Sql("INSERT INTO PESSOAS (ID_PESSOA, XNOME, XFANT) VALUES (3, 'Contábil Horizonte S/S', 'Horizonte')");
    Sql("INSERT INTO PESSOA_EMAILS (ID_PESSOA, EMAIL) VALUES (3, 'fechamento@horizonte.example')");
    // Links the accountant, person 3, to contributor 1, which is how the accountant's address
    // joins the copies.
    Sql("INSERT INTO CONTABILIDADE (ID_CONTRIBUINTE, ID_PESSOA) VALUES (1, 3)");
    // The two files differ in size and fill byte, so each attachment is compared against the right
    // source file.
    WriteFileText(Nfe, std::string("PK\x03\x04", 4) + std::string(3000, 'n'));
    WriteFileText(Nfce, std::string("PK\x03\x04", 4) + std::string(5000, 'c'));
    // The reference 022024 shows as 02/2024 in the subject and the body.
    Sql("INSERT INTO SISTEMA_FECHAMENTO (ID_FECHAMENTO, REFERENCIA, DATAHORA, ARQUIVO) VALUES (5, '022024', "
        "TIMESTAMP '2024-03-01 08:00:00', '" + Folder.Path() + "')");
    // Attachments go out in the order these rows are inserted: NFe first, then NFCe.
    Sql("INSERT INTO SISTEMA_FECHAMENTO_ARQUIVO (ID_FECHAMENTO, ARQUIVO) VALUES (5, '" + Nfe + "')");
    Sql("INSERT INTO SISTEMA_FECHAMENTO_ARQUIVO (ID_FECHAMENTO, ARQUIVO) VALUES (5, '" + Nfce + "')");
  }

  // A fresh TDataSuporte per call, with the fixture's session.
  bool Envia(int id) {
    TDataSuporte suporte(nullptr, &Session);
    return suporte.ComandoEnviaEmailFechamentoMensal(id);
  }

  // Declared before Nfe and Nfce because members initialise in declaration order and both paths
  // read Folder.Path().
  TempFolder Folder;
  std::string Nfe = Folder.Path() + "202402 NFe Autorizadas.zip";
  std::string Nfce = Folder.Path() + "202402 NFCe Autorizadas.zip";
};

// The company's first address goes in To; its other addresses and then the accountant's go in Cc,
// and all four are envelope recipients in that order.
TEST_F(FechamentoEmailTest, TheCompanysFirstAddressReceivesItAndItsOthersAndTheAccountantAreCopied) {
  Start();
  ASSERT_TRUE(Envia(5)) << Log();

  // Returns the directory of the received message, or empty when none with that subject arrives.
  const std::string got = Server.WaitForSubject("02/2024 - Papelaria Ipê Comércio de Artigos Ltda");
  ASSERT_FALSE(got.empty()) << Log();
  EXPECT_EQ(SmtpServer::Field(got, "to"), "\"contato@papelaria-ipe.example\" <contato@papelaria-ipe.example>");
  EXPECT_EQ(SmtpServer::Field(got, "cc"),
            "\"fiscal@papelaria-ipe.example\" <fiscal@papelaria-ipe.example>, "
            "\"socio@papelaria-ipe.example\" <socio@papelaria-ipe.example>, "
            "\"fechamento@horizonte.example\" <fechamento@horizonte.example>");
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"),
            "contato@papelaria-ipe.example\nfiscal@papelaria-ipe.example\nsocio@papelaria-ipe.example\n"
            "fechamento@horizonte.example");
  EXPECT_EQ(SmtpServer::Field(got, "attachments"), "202402 NFe Autorizadas.zip\n202402 NFCe Autorizadas.zip");
  EXPECT_TRUE(SameFileBytes(got + "/att-1", Nfe));
  EXPECT_TRUE(SameFileBytes(got + "/att-2", Nfce));
  const std::string body = SmtpServer::Field(got, "body");
  EXPECT_NE(body.find("Fechamento mensal referente ao mês de 02/2024."), std::string::npos) << body;
  EXPECT_NE(body.find("Papelaria Ipê Comércio de Artigos Ltda - Papelaria Ipê"), std::string::npos) << body;
  EXPECT_NE(body.find("CNPJ: 34.567.891/0001-84"), std::string::npos) << body;
  EXPECT_NE(body.find("Inscrição: 110.042.490.114"), std::string::npos) << body;

  // The company's addresses are numbered from 0, and the accountant's numbering starts again at 0.
  EXPECT_EQ(SuporteLines(),
            (Lines{"DataSuporte.ComandoEnviaEmailFechamentoMensal:",
                   "-FIdFechamento = 5;",
                   "-Verifica: Dados do fechamento;",
                   "-Verifica: Arquivo(s) para envio;",
                   "-Prepara: Dados da empresa;",
                   "-Emitente = 1 - Papelaria Ipê Comércio de Artigos Ltda;",
                   "-Email 0 = contato@papelaria-ipe.example;",
                   "-Email 1 = fiscal@papelaria-ipe.example;",
                   "-Email 2 = socio@papelaria-ipe.example;",
                   "-Prepara: Dados do contador;",
                   "-Contador = 3 - Contábil Horizonte S/S;",
                   "-Email 0 = fechamento@horizonte.example;",
                   "-Prepara: Dados do email;",
                   "-Executa: Envio do email;",
                   "DataSuporte.ComandoEnviaEmailFechamentoMensal = Sim;",
                   "DataSuporte.ComandoEnviaEmailFechamentoMensal;"}));
}

// An unknown closing stops at the first check, and the section closes without "= Sim".
TEST_F(FechamentoEmailTest, AClosingThatDoesNotExistSendsNothing) {
  Start();
  EXPECT_FALSE(Envia(6));
  EXPECT_EQ(SuporteLines(), (Lines{"DataSuporte.ComandoEnviaEmailFechamentoMensal:", "-FIdFechamento = 6;",
                                   "-Verifica: Dados do fechamento;", "-Registro de fechamento não encontrado;",
                                   "DataSuporte.ComandoEnviaEmailFechamentoMensal;"}));
}

TEST_F(FechamentoEmailTest, AServerThatCannotBeReachedRaisesToTheCaller) {
  // Port 1 makes the SMTP connection fail; ESmtpError reaches the caller, yet the trace's closing
  // line is still written.
  Sql("UPDATE CONFIG_MAIL SET PORT = 1");
  Start();
  EXPECT_THROW(Envia(5), ESmtpError);
  const Lines lines = SuporteLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "DataSuporte.ComandoEnviaEmailFechamentoMensal;");
}

}  // namespace
