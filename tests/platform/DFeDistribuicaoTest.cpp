// Our client of the national distribution service against its stand-in over real TLS:
// the request's fields, the client certificate, the answer and its documents, and the
// ways a call fails.
#include "platform/DFeDistribuicaoCliente.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/DFeStub.h"

namespace {

const char* const kResumo =
    "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>35240311222333000181550010000012341"
    "000012345</chNFe><xNome>Fornecedor Ação &amp; Cia</xNome></resNFe>";

class DFeDistribuicaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Cliente.Pfx().empty());
    ASSERT_TRUE(Stub.Running());
  }

  TDFeDistribuicaoConexao Conexao() const {
    TDFeDistribuicaoConexao conexao;
    conexao.Url = Stub.Url();
    conexao.CaFile = Stub.CaFile();
    conexao.Pfx = &Cliente.Pfx();
    conexao.Senha = &Senha;
    conexao.TimeoutMs = 5000;
    return conexao;
  }
  static TDistDFeIntPedido Pedido(const std::string& nsu) {
    TDistDFeIntPedido pedido;
    pedido.TpAmb = 2;
    pedido.CUFAutor = 35;
    pedido.CNPJCPF = "34567891000184";
    pedido.NSU = nsu;
    return pedido;
  }

  CertificadoCliente Cliente;
  DFeStub Stub{Cliente};
  const std::string Senha = CertificadoCliente::Senha();
};

TEST_F(DFeDistribuicaoTest, ThePageAfterTheNsuComesBackDecodedAndTheRequestCarriesTheStandardsFields) {
  Stub.Documentos({{1, "resNFe_v1.01.xsd", kResumo}, {2, "resEvento_v1.01.xsd", "<resEvento/>"},
                   {3, "procNFe_v4.00.xsd", "<nfeProc/>"}},
                  2, 7);
  const TDFeDistribuicaoResultado resultado = DFeDistribuicaoConsulta(Conexao(), Pedido("0"));
  ASSERT_TRUE(resultado.Respondida) << resultado.Erro;
  const TRetDistDFeInt& r = resultado.Retorno;
  EXPECT_EQ(r.CStat, "138");
  EXPECT_EQ(r.XMotivo, "Documento(s) localizado(s)");
  EXPECT_EQ(r.UltNSU, "000000000000002");
  EXPECT_EQ(r.MaxNSU, "000000000000007");
  ASSERT_EQ(r.Documentos.size(), 2u);
  EXPECT_EQ(r.Documentos[0].NSU, "000000000000001");
  EXPECT_EQ(r.Documentos[0].Schema, "resNFe_v1.01.xsd");
  EXPECT_EQ(r.Documentos[0].Xml, kResumo);
  EXPECT_EQ(r.Documentos[1].Xml, "<resEvento/>");

  // The next page from the NSU given, then nothing new.
  EXPECT_EQ(DFeDistribuicaoConsulta(Conexao(), Pedido("2")).Retorno.Documentos.size(), 1u);
  const TDFeDistribuicaoResultado fim = DFeDistribuicaoConsulta(Conexao(), Pedido("3"));
  EXPECT_EQ(fim.Retorno.CStat, "137");
  EXPECT_TRUE(fim.Retorno.Documentos.empty());

  const std::vector<DFeStub::Request> pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_TRUE(pedidos[0].Problems.empty()) << pedidos[0].Problems.front();
  EXPECT_EQ(pedidos[0].TpAmb, "2");
  EXPECT_EQ(pedidos[0].CUFAutor, "35");
  EXPECT_EQ(pedidos[0].CNPJ, "34567891000184");
  EXPECT_EQ(pedidos[0].UltNSU, "000000000000000");
  EXPECT_EQ(pedidos[1].UltNSU, "000000000000002");
  EXPECT_NE(pedidos[0].ContentType.find("application/soap+xml"), std::string::npos);
  EXPECT_NE(pedidos[0].ContentType.find("action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/"
                                        "nfeDistDFeInteresse\""),
            std::string::npos);
  EXPECT_NE(pedidos[0].ClientSubject.find("Papelaria Ipe:34567891000184"), std::string::npos);
}

TEST_F(DFeDistribuicaoTest, ACallThatCannotBeMadeOrAnsweredSaysWhy) {
  CertificadoCliente outro("Outra Empresa:11222333000181");
  const TestCertificates outraCa(true);
  const std::string pfxOutro = outro.Pfx();
  struct Caso {
    std::string Nome;
    std::string Modo;
    std::function<void(TDFeDistribuicaoConexao&, TDistDFeIntPedido&)> Ajuste;
    bool Feita;
    bool ChegouAoServidor;
    std::string Erro;
  };
  const std::vector<Caso> casos = {
      {"server outside the CA file", "", [&](auto& c, auto&) { c.CaFile = outraCa.CaFile(); }, true, false, ""},
      {"client certificate of another CA", "", [&](auto& c, auto&) { c.Pfx = &pfxOutro; }, true, false, ""},
      {"no certificate", "", [](auto& c, auto&) { c.Pfx = nullptr; }, false, false, "certificado"},
      {"NSU of 16 digits", "", [](auto&, auto& p) { p.NSU = "1234567890123456"; }, false, false, "NSU"},
      {"NSU not digits", "", [](auto&, auto& p) { p.NSU = "12' OR 1=1"; }, false, false, "NSU"},
      {"CNPJ short", "", [](auto&, auto& p) { p.CNPJCPF = "3456789100018"; }, false, false, "CNPJ"},
      {"dropped connection", "drop", [](auto&, auto&) {}, true, true, ""},
      {"SOAP fault", "fault", [](auto&, auto&) {}, true, true, "SOAP Fault: Servidor indisponível"},
  };
  for (const Caso& caso : casos) {
    Stub.Mode(caso.Modo.empty() ? "pages" : caso.Modo);
    const std::size_t antes = Stub.Requests().size();
    TDFeDistribuicaoConexao conexao = Conexao();
    TDistDFeIntPedido pedido = Pedido("0");
    caso.Ajuste(conexao, pedido);
    const TDFeDistribuicaoResultado resultado = DFeDistribuicaoConsulta(conexao, pedido);
    EXPECT_FALSE(resultado.Respondida) << caso.Nome;
    EXPECT_EQ(resultado.Feita, caso.Feita) << caso.Nome;
    EXPECT_FALSE(resultado.Erro.empty()) << caso.Nome;
    EXPECT_NE(resultado.Erro.find(caso.Erro), std::string::npos) << caso.Nome << ": " << resultado.Erro;
    EXPECT_EQ(Stub.Requests().size() > antes, caso.ChegouAoServidor) << caso.Nome;
  }
}

TEST(DFeRetornoTest, AnswersAreReadWithoutEntitiesAndBadDocumentsAreRefused) {
  const auto abre = [](const std::string& motivo) {
    return std::string("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cStat>138</cStat><xMotivo>") +
           motivo + "</xMotivo><ultNSU>1</ultNSU><maxNSU>1</maxNSU>";
  };
  const std::string inicio = abre("Documento(s) localizado(s)");
  const std::string fim = "</retDistDFeInt></soap:Body></soap:Envelope>";
  const std::string dtd = "<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
  TRetDistDFeInt r;
  std::string erro;
  ASSERT_TRUE(LeRetDistDFeInt(dtd + abre("&x;") + fim, r, erro)) << erro;
  EXPECT_EQ(r.XMotivo.find("root:"), std::string::npos) << "an external entity was read";
  EXPECT_EQ(r.CStat, "138");

  struct Caso {
    std::string Texto;
    std::string Erro;
  };
  const std::vector<Caso> casos = {
      {inicio + "<loteDistDFeInt><docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">não é base64</docZip>"
                "</loteDistDFeInt>" + fim,
       "docZip do NSU 1"},
      {inicio + "<loteDistDFeInt><docZip NSU=\"2\" schema=\"x\">aGVsbG8=</docZip></loteDistDFeInt>" + fim,
       "docZip do NSU 2"},
      {"<html>Servico fora</html>", "sem retDistDFeInt"},
      {"Servico fora", "não é XML"},
  };
  for (const Caso& caso : casos) {
    EXPECT_FALSE(LeRetDistDFeInt(caso.Texto, r, erro)) << caso.Texto;
    EXPECT_NE(erro.find(caso.Erro), std::string::npos) << erro;
  }
}

}  // namespace
