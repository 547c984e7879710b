// The DFe distribution's link to the purchase invoices already registered: a summary or a
// full invoice whose access key a purchase invoice (NFCOMPRA.NF_CHAVE) carries names that
// invoice, on the product's own table as the shop has it.
#include <gtest/gtest.h>

#include <string>

#include "commands/OperacaoFixture.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/DFeDocumentos.h"
#include "support/DFeStub.h"

namespace {

class DFeCompraTest : public OperacaoFixture {
 protected:
  void SetUp() override {
    OperacaoFixture::SetUp();
    ASSERT_FALSE(Cliente.Pfx().empty());
    ASSERT_TRUE(Stub.Running());
    UpdateSQL(Session.ConDADOS,
              "INSERT INTO CONFIG_CERTIFICADO (ID_EMITENTE, TIPO, ARQUIVO_PFX, SENHA) VALUES (1, 1, :PFX, :SENHA)",
              {Cliente.Pfx(), CertificadoCliente::Senha()});
    for (const auto& [nome, valor] : {std::pair<std::string, std::string>{"DFeDistribuicaoURLHomologacao", Stub.Url()},
                                      {"DFeDistribuicaoCertificadoCA", Stub.CaFile()},
                                      {"NFeWebServTimeOut", "5000"},
                                      {"VerificaInternet", "0"}})
      Session.Parametros().GravaParametro(nome, TValue(valor));
    Dados.Run("UPDATE SYSTEM_CONFIG_NFCOMPRA SET MAX_CONSULTAS = 5;");
  }

  CertificadoCliente Cliente;
  DFeStub Stub{Cliente};
};

TEST_F(DFeCompraTest, ASummaryAndAFullInvoiceNameThePurchaseInvoiceOfTheirKey) {
  const std::string resumo = dfe::Chave("000001234"), processo = dfe::Chave("000005678"),
                    avulsa = dfe::Chave("000009999");
  // A purchase invoice of each registered key, and one of a key the distribution never
  // returns, whose number would be the wrong link.
  Dados.Run("INSERT INTO NFCOMPRA (ID_NFCOMPRA, NF_CHAVE) VALUES (70, '" + avulsa + "');"
            "INSERT INTO NFCOMPRA (ID_NFCOMPRA, NF_CHAVE) VALUES (71, '" + resumo + "');"
            "INSERT INTO NFCOMPRA (ID_NFCOMPRA, NF_CHAVE) VALUES (72, '" + processo + "');");
  const std::string semCompra = dfe::Chave("000004321");
  Stub.Documentos({{1, "resNFe_v1.01.xsd", dfe::Resumo(resumo)},
                   {2, "procNFe_v4.00.xsd", dfe::Processo(processo)},
                   {3, "resNFe_v1.01.xsd", dfe::Resumo(semCompra)}},
                  50);
  ASSERT_TRUE(Operacao.ComandoDFeDistribuicaoConsulta()) << Log();

  EXPECT_EQ(Dados.Query("SELECT NF_CHAVE, ID_NFCOMPRA FROM NFCOMPRA_MANIFESTO ORDER BY NF_CHAVE"),
            (Rows{{resumo, "71"}, {semCompra, ""}, {processo, "72"}}))
      << Log();
}

}  // namespace
