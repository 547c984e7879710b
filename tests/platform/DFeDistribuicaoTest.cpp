// Our client of the national distribution service against its stand-in over real TLS:
// the request's fields, the client certificate, the answer and its documents, and the
// ways a call fails; then the reader of the answer against what a hostile peer sends.
#include "platform/DFeDistribuicaoCliente.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "support/DFeDocumentos.h"
#include "support/DFeStub.h"

namespace {

// A document summary holding an escaped ampersand, used to check that the Xml of a document comes
// back exactly as it was put in.
const char* const kResumo =
    "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>35240311222333000181550010000012341"
    "000012345</chNFe><xNome>Fornecedor Ação &amp; Cia</xNome></resNFe>";

// Each test gets a client certificate and a stub server started with it. SetUp stops a test when
// either is missing.
class DFeDistribuicaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Cliente.Pfx().empty());
    ASSERT_TRUE(Stub.Running());
  }

  // Points at the stub's URL and CA file. Pfx and Senha are pointers into this fixture's members,
  // so the connection must not outlive it.
  TDFeDistribuicaoConexao Conexao() const {
    TDFeDistribuicaoConexao conexao;
    conexao.Url = Stub.Url();
    conexao.CaFile = Stub.CaFile();
    conexao.Pfx = &Cliente.Pfx();
    conexao.Senha = &Senha;
    conexao.TimeoutMs = 5000;
    return conexao;
  }
  // Test environment 2, state code 35 and a 14-digit CNPJ, asking from the NSU given.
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
  // Three documents, pages of 2, and a MaxNSU of 7. Asking from "0" returns NSUs 1 and 2 with
  // UltNSU 2, and asking from "2" returns only 3.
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
  // From NSU 3 nothing is left, so the status is 137 and the list is empty.
  const TDFeDistribuicaoResultado fim = DFeDistribuicaoConsulta(Conexao(), Pedido("3"));
  EXPECT_EQ(fim.Retorno.CStat, "137");
  EXPECT_TRUE(fim.Retorno.Documentos.empty());

  const std::vector<DFeStub::Request> pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 3u);
  // Problems holds what the stub found wrong in the request.
  EXPECT_TRUE(pedidos[0].Problems.empty()) << pedidos[0].Problems.front();
  EXPECT_EQ(pedidos[0].TpAmb, "2");
  EXPECT_EQ(pedidos[0].CUFAutor, "35");
  EXPECT_EQ(pedidos[0].CNPJ, "34567891000184");
  // The NSU is sent padded to 15 digits: "0" becomes fifteen zeros.
  EXPECT_EQ(pedidos[0].UltNSU, "000000000000000");
  EXPECT_EQ(pedidos[1].UltNSU, "000000000000002");
  EXPECT_NE(pedidos[0].ContentType.find("application/soap+xml"), std::string::npos);
  EXPECT_NE(pedidos[0].ContentType.find("action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe/"
                                        "nfeDistDFeInteresse\""),
            std::string::npos);
  // The stub sees the client certificate's subject, which carries the company name and CNPJ.
  EXPECT_NE(pedidos[0].ClientSubject.find("Papelaria Ipe:34567891000184"), std::string::npos);
}

// Feita tells whether a connection was tried. Local checks fail before it, TLS failures after it
// but before any request is recorded, while a dropped connection or a fault gets to the stub.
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
  // An empty Erro matches any text, so those cases only require some error; 16 digits is one more
  // than the 15 an NSU is padded to, and the short CNPJ has 13.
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
    // An empty mode restores the stub's normal paging before each case, because earlier cases may
    // have changed it.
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
    // The stub's request count shows whether the call reached the server.
    EXPECT_EQ(Stub.Requests().size() > antes, caso.ChegouAoServidor) << caso.Nome;
  }
}

// Peak resident memory of this process so far, in KiB.
long PicoMemoriaKiB() {
  // ru_maxrss is a peak in KiB on Linux; it never falls, so any growth during a call shows as a
  // rise.
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss;
}

// n times the text.
std::string Vezes(std::size_t n, const std::string& texto) {
  std::string saida;
  // Reserving first keeps the million-copy strings from reallocating as they grow.
  saida.reserve(n * texto.size());
  for (std::size_t i = 0; i < n; ++i) saida += texto;
  return saida;
}

// An element with n attributes a0="" a1="" ...
std::string ComAtributos(const std::string& nome, std::size_t n) {
  std::string saida = "<" + nome;
  // Each attribute has a distinct name a0, a1 and so on, so the names do not clash.
  for (std::size_t i = 0; i < n; ++i) saida += " a" + std::to_string(i) + "=\"\"";
  return saida + "/>";
}

// What a peer may send to make the process grow, each refused before it does: libxml2
// alone would take (measured with 2.9.14, in a build without sanitizers) gigabytes, 137
// MB, and 60 MB and a minute.
TEST_F(DFeDistribuicaoTest, AnswersBuiltToExhaustTheProcessAreRefusedWithoutGrowingIt) {
  struct Caso {
    std::string Nome;
    std::string Resposta;
    std::string Erro;
  };
  const std::vector<Caso> casos = {
      // An entity of 100,000 letters named 10,000 times: 140 KB that read as 10^9
      // characters.
      {"entity bomb", dfe::Resposta("", dfe::DtdEntidade("soap:Envelope", 100000), dfe::Referencias(10000)),
       "resposta com declaração DTD ou de entidade recusada"},
      // 4 MB of empty elements: a node of some 120 bytes each.
      {"a million elements", dfe::Resposta("", "", Vezes(1000000, "<a/>")),
       "resposta com mais de 1000 marcações ou de 32 atributos num elemento recusada"},
      // 1.5 MB on one element: libxml2 compares each attribute's name with every other's.
      {"160,000 attributes on an element", dfe::Resposta("", "", ComAtributos("a", 160000)),
       "resposta com mais de 1000 marcações ou de 32 atributos num elemento recusada"},
  };
  for (const Caso& caso : casos) {
    Stub.Resposta(caso.Resposta);
    const long antes = PicoMemoriaKiB();
    const TDFeDistribuicaoResultado resultado = DFeDistribuicaoConsulta(Conexao(), Pedido("0"));
    // The peak may rise by less than 32 MiB per case.
    EXPECT_LT(PicoMemoriaKiB() - antes, 32 * 1024) << caso.Nome;
    EXPECT_TRUE(resultado.Feita) << caso.Nome;
    EXPECT_FALSE(resultado.Respondida) << caso.Nome;
    // The "HTTP 200 OK: " prefix shows the transport succeeded and only the body was refused.
    EXPECT_EQ(resultado.Erro, "HTTP 200 OK: " + caso.Erro) << caso.Nome;
    EXPECT_TRUE(resultado.Retorno.XMotivo.empty()) << caso.Nome;
  }
}

TEST_F(DFeDistribuicaoTest, APageOfMoreDocumentsThanTheStandardsIsRefusedWhole) {
  std::vector<DFeStub::Documento> documentos;
  for (int nsu = 1; nsu <= 51; ++nsu) documentos.push_back({nsu, "resEvento_v1.01.xsd", "<resEvento/>"});
  // The stub sends at most 50 here, which is accepted. With 51 in one page, the whole page is
  // refused, so no document is kept and UltNSU stays empty.
  Stub.Documentos(documentos, 50);
  TDFeDistribuicaoResultado resultado = DFeDistribuicaoConsulta(Conexao(), Pedido("0"));
  ASSERT_TRUE(resultado.Respondida) << resultado.Erro;
  EXPECT_EQ(resultado.Retorno.Documentos.size(), 50u);
  Stub.Documentos(documentos, 51);
  resultado = DFeDistribuicaoConsulta(Conexao(), Pedido("0"));
  EXPECT_FALSE(resultado.Respondida);
  EXPECT_EQ(resultado.Erro, "HTTP 200 OK: resposta com mais de 50 documentos recusada");
  EXPECT_TRUE(resultado.Retorno.Documentos.empty());
  EXPECT_TRUE(resultado.Retorno.UltNSU.empty()) << "the NSU of a refused page is not taken";
}

TEST(DFeRetornoTest, WhatTheStandardSendsIsReadUpToEveryLimit) {
  const std::string resumo =
      "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><xNome>Ipê &amp; Cia &#231;</xNome></resNFe>";
  // 50 documents of the largest size taken, one with 32 attributes on an element.
  const std::string grande = "<resNFe>" + std::string(kDFeDocZipMaximo - 17, 'x') + "</resNFe>";
  ASSERT_EQ(grande.size(), kDFeDocZipMaximo);
  std::string lote = dfe::DocZip(1, "resNFe_v1.01.xsd", resumo) +
                     dfe::DocZip(2, "resNFe_v1.01.xsd", "<resNFe>" + ComAtributos("x", 32) + "</resNFe>");
  for (int nsu = 3; nsu <= 50; ++nsu) lote += dfe::DocZip(nsu, "resNFe_v1.01.xsd", grande);
  // 1,000 markups: the answer's own, and the rest as comments.
  const std::string resposta = dfe::Resposta(lote, "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                                             "Documento(s) localizado(s) &amp; &#233;");
  std::size_t marcacoes = 0;
  // Each "<" not followed by "/" counts as one markup, whether element, comment, declaration or
  // processing instruction. Empty comments then fill the count up to exactly the limit.
  for (std::size_t i = 0; (i = resposta.find('<', i)) != std::string::npos; ++i) marcacoes += resposta[i + 1] != '/';
  ASSERT_LT(marcacoes, kDFeMarcacoesResposta);
  const std::string cheia = resposta + Vezes(kDFeMarcacoesResposta - marcacoes, "<!---->");
  TRetDistDFeInt r;
  std::string erro;
  ASSERT_TRUE(LeRetDistDFeInt(cheia, r, erro)) << erro;
  EXPECT_EQ(r.CStat, "138");
  // &amp; and &#233; are decoded, the latter to its two UTF-8 bytes.
  EXPECT_EQ(r.XMotivo, "Documento(s) localizado(s) & \xC3\xA9") << "predefined entities and character references";
  // UltNSU comes from the answer as dfe::Resposta builds it, not from the last document's NSU.
  EXPECT_EQ(r.UltNSU, "000000000000051");
  ASSERT_EQ(r.Documentos.size(), 50u);
  EXPECT_EQ(r.Documentos[0].NSU, "000000000000001");
  EXPECT_EQ(r.Documentos[0].Xml, resumo);
  EXPECT_EQ(r.Documentos[49].Xml, grande);
  EXPECT_EQ(r.Documentos[49].Schema, "resNFe_v1.01.xsd");
  // One comment past the limit is refused.
  EXPECT_FALSE(LeRetDistDFeInt(cheia + "<!---->", r, erro));

  // An answer is UTF-8 whatever it declares: markup written in another encoding stays
  // text, so the markups counted are the ones parsed.
  ASSERT_TRUE(LeRetDistDFeInt(dfe::Resposta("", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>", "+ADw-a/+AD4-"), r,
                              erro))
      << erro;
  // Declared as UTF-7, the status text is kept as the bytes written.
  EXPECT_EQ(r.XMotivo, "+ADw-a/+AD4-");
}

// Each reproducer is refused whole, with its reason and nothing kept (the NSU of the page
// included, so the next run asks for it again).
TEST(DFeRetornoTest, HostileAnswersAreRefusedWholeBeforeAnythingIsExpandedOrKept) {
  // References an entity the document never declares; it is only used after a DOCTYPE that
  // declares one.
  const std::string resumo = "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><xNome>&a;</xNome></resNFe>";
  const std::string gzip = dfe::Gzip("<resEvento/>");
  std::string cinquentaEUm;
  for (int nsu = 1; nsu <= 51; ++nsu) cinquentaEUm += dfe::DocZip(nsu, "resEvento_v1.01.xsd", "<resEvento/>");
  // l0 is 3 letters and each level holds 10 references to the one before, so l9 would expand to 3
  // × 10^9 characters.
  std::string risos = "<!DOCTYPE soap:Envelope [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i)
    risos += "<!ENTITY l" + std::to_string(i) + " \"" + Vezes(10, "&l" + std::to_string(i - 1) + ";") + "\">";
  risos += "]>";
  struct Caso {
    std::string Nome;
    std::string Texto;
    std::string Erro;
  };
  const std::string dtd = "resposta com declaração DTD ou de entidade recusada";
  const std::string grande = "resposta com mais de 1000 marcações ou de 32 atributos num elemento recusada";
  // The common tail of every docZip decompression refusal, joined after the NSU.
  const std::string descompacta = "não pôde ser descompactado (Base64 de um só gzip de até 512 KiB)";
  const std::vector<Caso> casos = {
      {"external entity", dfe::Resposta("", "<!DOCTYPE e [<!ENTITY a SYSTEM \"file:///etc/passwd\">]>", "&a;"), dtd},
      {"a DOCTYPE and nothing in it", dfe::Resposta("", "<!DOCTYPE soap:Envelope>"), dtd},
      {"an external DTD", dfe::Resposta("", "<!DOCTYPE soap:Envelope SYSTEM \"http://127.0.0.1:9/x.dtd\">"), dtd},
      {"entity bomb in the status text (10 MB from 13 KB)",
       dfe::Resposta("", dfe::DtdEntidade("soap:Envelope", 10000), dfe::Referencias(1000)), dtd},
      {"entity bomb in a docZip's attribute",
       dfe::Resposta("<docZip NSU=\"" + dfe::Referencias(1000) + "\" schema=\"resNFe_v1.01.xsd\">" +
                         Base64Encode(gzip) + "</docZip>",
                     dfe::DtdEntidade("soap:Envelope", 10000)),
       dtd},
      {"billion laughs", dfe::Resposta("", risos, "&l9;"), dtd},
      {"a DOCTYPE declared UTF-16", dfe::Resposta("", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE e>"), dtd},
      {"more than 16 MiB", dfe::Resposta("", "", std::string(kDFeRespostaMaxima, 'x')),
       "resposta com mais de 16 MiB recusada"},
      {"1,001 markups", dfe::Resposta("", "", Vezes(1000, "<a/>")), grande},
      {"1,001 comments", dfe::Resposta("", "", Vezes(1000, "<!---->")), grande},
      {"1,001 processing instructions", dfe::Resposta("", "", Vezes(1000, "<?a?>")), grande},
      {"33 attributes on an element", dfe::Resposta("", "", ComAtributos("a", 33)), grande},
      {"33 namespaces on an element", dfe::Resposta("", "", "<a" + Vezes(33, " xmlns=\"\"") + "/>"), grande},
      {"51 documents", dfe::Resposta(cinquentaEUm), "resposta com mais de 50 documentos recusada"},
      {"a document inflating to a byte more than the largest",
       dfe::Resposta(dfe::DocZip(7, "resNFe_v1.01.xsd", std::string(kDFeDocZipMaximo + 1, 'x'))),
       "docZip do NSU 000000000000007 " + descompacta},
      {"a docZip of two gzip members",
       dfe::Resposta(dfe::DocZipTexto(8, "resEvento_v1.01.xsd", Base64Encode(gzip + dfe::Gzip("<outro/>")))),
       "docZip do NSU 000000000000008 " + descompacta},
      {"a docZip with bytes after its member",
       dfe::Resposta(dfe::DocZipTexto(9, "resEvento_v1.01.xsd", Base64Encode(gzip + "lixo"))),
       "docZip do NSU 000000000000009 " + descompacta},
      {"a docZip text longer than any document's",
       dfe::Resposta(dfe::DocZipTexto(10, "resEvento_v1.01.xsd", std::string(3 * kDFeDocZipMaximo, 'A'))),
       "docZip do NSU 000000000000010 " + descompacta},
      {"a docZip's NSU of a megabyte",
       dfe::Resposta(dfe::DocZipTexto(1, "x", "bm8=").replace(13, 15, std::string(1 << 20, '9'))),
       "docZip do NSU 99999999999999999999... " + descompacta},
      {"a document declaring an entity",
       dfe::Resposta(dfe::DocZip(1, "resEvento_v1.01.xsd", "<resEvento/>") +
                     dfe::DocZip(2, "resNFe_v1.01.xsd", dfe::DtdEntidade("resNFe", 5) + resumo)),
       "docZip do NSU 000000000000002 com declaração DTD ou de entidade recusado"},
      {"a document with an entity bomb",
       dfe::Resposta(dfe::DocZip(3, "resNFe_v1.01.xsd",
                                 dfe::DtdEntidade("resNFe", 10000) + "<resNFe>" + dfe::Referencias(1000) + "</resNFe>")),
       "docZip do NSU 000000000000003 com declaração DTD ou de entidade recusado"},
      {"a document with 33 attributes on an element",
       dfe::Resposta(dfe::DocZip(4, "resNFe_v1.01.xsd", "<resNFe>" + ComAtributos("x", 33) + "</resNFe>")),
       "docZip do NSU 000000000000004 com mais de 32 atributos num elemento recusado"},
      {"not Base64", dfe::Resposta(dfe::DocZipTexto(1, "resNFe_v1.01.xsd", "não é base64")), "docZip do NSU 0"},
      {"Base64 of no gzip", dfe::Resposta(dfe::DocZipTexto(2, "x", "aGVsbG8=")), "docZip do NSU 000000000000002"},
      {"HTML", "<html>Servico fora</html>", "resposta sem retDistDFeInt"},
      {"not XML", "Servico fora", "resposta não é XML"},
      {"UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "resposta não é XML"},
      {"empty", "", "resposta vazia"},
  };
  for (const Caso& caso : casos) {
    TRetDistDFeInt r;
    // A value set beforehand shows that a failed read clears r instead of leaving it as it was.
    r.CStat = "antes";
    std::string erro;
    EXPECT_FALSE(LeRetDistDFeInt(caso.Texto, r, erro)) << caso.Nome;
    // Compared as a prefix, so detail after the reason is allowed.
    EXPECT_EQ(erro.substr(0, caso.Erro.size()), caso.Erro) << caso.Nome;
    // Each error stays short, even when the answer held a megabyte-long NSU.
    EXPECT_LT(erro.size(), 200u) << caso.Nome << ": one short line";
    // Nothing from a refused answer is kept, the page's UltNSU included.
    EXPECT_TRUE(r.CStat.empty() && r.XMotivo.empty() && r.UltNSU.empty() && r.Documentos.empty()) << caso.Nome;
  }
}

}  // namespace
