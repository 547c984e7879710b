// The DFe distribution of the fiscal module against the stand-in of the national service
// over real TLS, on the demo shop: the pages registered, the NSU kept, and where the
// query loop stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/OperacaoFixture.h"
#include "common/Clock.h"
#include "runtime/Folders.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/DFeDocumentos.h"
#include "support/DFeStub.h"

namespace {

// Fixture for the DFe distribution query. It stores a client certificate for issuer 1, points the
// homologation URL and CA file at the TLS stub, sets a 5000 timeout, turns the internet check off,
// and allows five queries per run.
class DFeDistribuicaoTest : public OperacaoFixture {
 protected:
  void SetUp() override {
    OperacaoFixture::SetUp();
    ASSERT_FALSE(Cliente.Pfx().empty());
    ASSERT_TRUE(Stub.Running());
    // The PFX and password are bound as parameters, not pasted into the SQL text.
    UpdateSQL(Session.ConDADOS,
              "INSERT INTO CONFIG_CERTIFICADO (ID_EMITENTE, TIPO, ARQUIVO_PFX, SENHA) VALUES (1, 1, :PFX, :SENHA)",
              {Cliente.Pfx(), CertificadoCliente::Senha()});
    Parametro("DFeDistribuicaoURLHomologacao", Stub.Url());
    Parametro("DFeDistribuicaoCertificadoCA", Stub.CaFile());
    Parametro("NFeWebServTimeOut", "5000");
    Parametro("VerificaInternet", "0");
    MaxConsultas(5);
  }

  void Parametro(const std::string& nome, const std::string& valor) {
    Session.Parametros().GravaParametro(nome, TValue(valor));
  }
  void MaxConsultas(int maximo) const {
    Dados.Run("UPDATE SYSTEM_CONFIG_NFCOMPRA SET MAX_CONSULTAS = " + std::to_string(maximo) + ";");
  }
  // The first column of the single config row; a NULL reads as an empty string.
  std::string UltimoNSU() const { return Dados.Query("SELECT ULTIMO_NSU FROM SYSTEM_CONFIG_NFCOMPRA").at(0).at(0); }
  Rows Consultas() const {
    return Dados.Query(
        "SELECT TIPO, ID_EMITENTE, CUF, CNPJ, NSU_ULTIMO, NSU_MAXIMO FROM DFE_CONSULTA ORDER BY ID_DFECONSULTA");
  }
  // The trailing CRLF makes this match a whole line, not just a prefix.
  bool TemLinha(const std::string& linha) const { return Log().find(linha + "\r\n") != std::string::npos; }

  CertificadoCliente Cliente;
  DFeStub Stub{Cliente};
};

TEST_F(DFeDistribuicaoTest, PagesUpToTheMaximumAreRegisteredOnceAndARerunFromZeroUpdatesInsteadOfDuplicating) {
  const std::string a = dfe::Chave("000001234"), b = dfe::Chave("000005678");
  // The event's registration id carries characters a file name must not get.
  Stub.Documentos({{1, "resNFe_v1.01.xsd", dfe::Resumo(a)},
                   {2, "procNFe_v4.00.xsd", dfe::Processo(a)},
                   {3, "resEvento_v1.01.xsd", dfe::ResumoEvento(a)},
                   {4, "procEventoNFe_v1.00.xsd", dfe::ProcessoEvento(a, "ID1352/../4000")},
                   {5, "resNFe_v1.01.xsd", dfe::Resumo(b)},
                   {6, "resCTe_v1.00.xsd", "<resCTe/>"}},
                  2);
  ASSERT_TRUE(Operacao.ComandoDFeDistribuicaoConsulta()) << Log();

  const std::vector<DFeStub::Request> pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 3u);
  // The NSU is sent as 15 zero-padded digits, and each request starts from the previous page's
  // last NSU: 0, 2, 4.
  EXPECT_EQ(pedidos[0].UltNSU, "000000000000000");
  EXPECT_EQ(pedidos[1].UltNSU, "000000000000002");
  EXPECT_EQ(pedidos[2].UltNSU, "000000000000004");
  EXPECT_TRUE(pedidos[0].Problems.empty());
  // The last NSU, 6, is stored plainly and also kept in the NFTMaximoNSU parameter.
  EXPECT_EQ(UltimoNSU(), "6");
  EXPECT_EQ(Session.Parametros().Parametro("NFTMaximoNSU", TValue("")).AsString(), "6");
  const Rows consultas = Consultas();
  ASSERT_EQ(consultas.size(), 3u);
  // The first query row has TIPO 0, issuer 1, CUF 35, the certificate's CNPJ, the page's last NSU
  // 2 and the maximum 6.
  EXPECT_EQ(consultas[0], (std::vector<std::string>{"0", "1", "35", "34567891000184", "2", "6"}));
  EXPECT_EQ(consultas[2][4], "6");
  EXPECT_TRUE(TemLinha("DataOperacao.ComandoDFeDistribuicaoConsulta = Sim;"));
  EXPECT_TRUE(TemLinha("-Schema = schOutro;")) << "an unlisted schema is logged and skipped";

  const Rows manifestos = Dados.Query(
      "SELECT NF_CHAVE, ID_EMITENTE, NF_SERIE, NF_NUMERO, EMIT_CNPJ, EMIT_NOME, NF_TIPO, NF_NSU, DT_EMISSAO, "
      "HR_EMISSAO, VL_TOTAL, TP_SITUACAO, XML, ID_NFCMANIFESTO FROM NFCOMPRA_MANIFESTO ORDER BY NF_CHAVE");
  // Key a came four times, but its summary and full invoice share one row, and its events go to
  // their own table.
  ASSERT_EQ(manifestos.size(), 2u);
  // The full invoice came after the summary: its row names issuer 1 and its XML is stored.
  EXPECT_EQ(manifestos[0][0], a);
  EXPECT_EQ(manifestos[0][1], "1");
  EXPECT_EQ(manifestos[0][2], "1");
  EXPECT_EQ(manifestos[0][3], "1234");
  EXPECT_EQ(manifestos[0][4], "11222333000181");
  EXPECT_EQ(manifestos[0][5], "Fornecedor Ipê Ltda");
  EXPECT_EQ(manifestos[0][6], "1");
  EXPECT_EQ(manifestos[0][7], "2");
  // The issue date and time are stored in two separate columns.
  EXPECT_EQ(manifestos[0][8].substr(0, 10), "2024-03-10");
  EXPECT_EQ(manifestos[0][9].substr(0, 8), "09:15:30");
  EXPECT_EQ(manifestos[0][10], "1234.56");
  EXPECT_EQ(manifestos[0][11], "1");
  EXPECT_EQ(manifestos[0][12], "1");
  EXPECT_EQ(manifestos[1][0], b);
  EXPECT_EQ(manifestos[1][12], "");
  EXPECT_NE(ArquivoGuardado(a).find("<chNFe>" + a + "</chNFe>"), std::string::npos);
  EXPECT_EQ(ArquivoGuardado(b), "<none>");

  const Rows eventos = Dados.Query(
      "SELECT TP_EVENTO, DS_EVENTO, CD_ORGAO, NR_SEQUENCIA, EVENTO_PROTOCOLO, ID_NFCMANIFESTO FROM "
      "NFCOMPRA_MANIFESTO_EVENTO ORDER BY ID_NFCMANIFESTOEVENTO");
  ASSERT_EQ(eventos.size(), 2u);
  // The full event links back to a's manifest id; the summary event comes second with type 210210.
  EXPECT_EQ(eventos[0], (std::vector<std::string>{"110110", "Carta de Correção", "91", "1", "135240000000050",
                                                  manifestos[0][13]}));
  EXPECT_EQ(eventos[1][0], "210210");
  EXPECT_EQ(eventos[1][1], "Ciencia da Operacao");

  // One log file per item with XML, named by index and the letters and digits of the id.
  const std::string dia = FormatDateTime("yyyyMMdd", Date());
  // Item files go to the executable folder's Log, named by day, then item index, then the id's
  // letters and digits.
  const std::string pasta = PastaExec() + "Log/LogDFe_" + dia + "_";
  EXPECT_TRUE(std::filesystem::exists(pasta + "0_.log"));
  // From ID1352/../4000 only letters and digits are kept, giving ID13524000, so the slash and dots
  // never reach the path.
  const std::string evento = ReadFileText(pasta + "1_ID13524000.log");
  // The file opens with the schema, the event's key and an empty summary key, each on its own CRLF
  // line.
  EXPECT_EQ(evento.rfind("schprocEventoNFe\r\nprocEvento.chDFe: " + a + "\r\nresDFe.chDFe: \r\n", 0), 0u) << evento;
  EXPECT_NE(evento.find("\r\nprocEvento.Id: ID1352/../4000\r\n"), std::string::npos);
  EXPECT_NE(evento.find("\r\nXML: <procEventoNFe"), std::string::npos);
  // Each item's block ends with an empty line.
  EXPECT_EQ(evento.substr(evento.size() - 4), "\r\n\r\n");

  // Again from 0 by the operator's choice, with a bound of 4 queries: the three queries
  // are below it, but not below the bound minus one, which the written rule keeps.
  Parametro("DFeUltimoNSUzerado", "1");
  MaxConsultas(4);
  // Starting again at NSU 0, the run returns false once the bound of 4 is hit.
  EXPECT_FALSE(Operacao.ComandoDFeDistribuicaoConsulta());
  EXPECT_TRUE(TemLinha("-NSU zerado por escolha do operador (DFeUltimoNSUzerado = 1);"));
  EXPECT_TRUE(TemLinha("-Número máximo de consultas atingido;"));
  // The fourth request overall is the rerun's first, sent from zero.
  EXPECT_EQ(Stub.Requests().at(3).UltNSU, "000000000000000");
  // Manifests stay at two, updated in place, while events grow from two to four.
  EXPECT_EQ(Dados.Query("SELECT COUNT(*) FROM NFCOMPRA_MANIFESTO").at(0).at(0), "2");
  EXPECT_EQ(Dados.Query("SELECT COUNT(*) FROM NFCOMPRA_MANIFESTO_EVENTO").at(0).at(0), "4") << "events are appended";
  EXPECT_EQ(Consultas().size(), 6u);
  // The item files of the day are appended to.
  const std::string segunda = ReadFileText(pasta + "1_ID13524000.log");
  // The same content is written after the first copy, so the file is exactly twice the size.
  EXPECT_EQ(segunda.size(), 2 * evento.size());
}

TEST_F(DFeDistribuicaoTest, TheLoopStopsAtEveryAnswerThatBringsNothingFurther) {
  struct Caso {
    std::string Nome;
    std::function<void()> Prepara;
    bool Resultado;
    std::size_t Pedidos;
    std::size_t Consultas;  // DFE_CONSULTA rows
    std::string Linha;
  };
  // Nine one-document pages are more than a bound of three queries can fetch.
  std::vector<DFeStub::Documento> dez;
  for (int i = 1; i <= 9; ++i)
    dez.push_back({i, "resNFe_v1.01.xsd", dfe::Resumo(dfe::Chave("00000000" + std::to_string(i)))});
  // "Nothing new" (137), the refusal (656) and the bound of three all return false; the stuck NSU
  // and the dropped connection return true. A dropped connection leaves no query row and an empty
  // status.
  const std::vector<Caso> casos = {
      {"nothing new", [&] { Stub.Documentos({}, 50, 0); }, false, 1, 1,
       "-Retorno = 137 - Nenhum documento localizado;"},
      {"NSU that never advances", [&] { Stub.Mode("stuck"); }, true, 1, 1,
       "-NSU retornado não avançou (0); consultas encerradas;"},
      {"refusal", [&] { Stub.Mode("refuse", "656"); }, false, 1, 1,
       "-Falha ao realizar a consulta = 656 - Rejeição: Consumo Indevido;"},
      {"bound of queries", [&] { Stub.Documentos(dez, 1); MaxConsultas(3); }, false, 3, 3,
       "-Consultas encerradas no máximo configurado (3);"},
      // As written: a failed request ends the run as done, nothing recorded.
      {"dropped connection", [&] { Stub.Mode("drop"); }, true, 1, 0, "-FStatus = ;"},
  };
  for (const Caso& caso : casos) {
    // Each case starts with no query rows, no stored NSU and a bound of five.
    Dados.Run("DELETE FROM DFE_CONSULTA; UPDATE SYSTEM_CONFIG_NFCOMPRA SET ULTIMO_NSU = NULL, MAX_CONSULTAS = 5;");
    const std::size_t antes = Stub.Requests().size();
    // The mark makes the lines read below belong to this case only.
    Mark();
    caso.Prepara();
    EXPECT_EQ(Operacao.ComandoDFeDistribuicaoConsulta(), caso.Resultado) << caso.Nome;
    EXPECT_EQ(Stub.Requests().size() - antes, caso.Pedidos) << caso.Nome;
    EXPECT_EQ(Consultas().size(), caso.Consultas) << caso.Nome;
    const std::vector<std::string> linhas = Linhas("ComandoDFeDistribuicaoConsulta");
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), caso.Linha), linhas.end()) << caso.Nome << "\n" << Log();
  }
  // The dropped connection's lines, as written.
  const std::vector<std::string> linhas = Linhas("ComandoDFeDistribuicaoConsulta");
  const auto erro = std::find_if(linhas.begin(), linhas.end(),
                                 [](const std::string& l) { return l.rfind("-EDistribuicaoDFe: ", 0) == 0; });
  ASSERT_NE(erro, linhas.end());
  // The line after the error names query 1.
  EXPECT_EQ(*(erro + 1), "-Consulta = 1;");
}

// A hostile page is refused whole: the reason in the log, nothing registered, and the NSU
// where it was, so the next run asks for the page again.
TEST_F(DFeDistribuicaoTest, AHostilePageIsRefusedWholeWithItsReasonLoggedAndTheNsuKept) {
  struct Caso {
    std::string Nome;
    std::function<void()> Prepara;
    std::string Erro;
  };
  std::vector<DFeStub::Documento> cinquentaEUm;
  // Fifty-one summaries with NSUs 101 to 151: one more than the 50 a page may hold.
  for (int i = 1; i <= 51; ++i)
    cinquentaEUm.push_back({100 + i, "resNFe_v1.01.xsd", dfe::Resumo(dfe::Chave("0000" + std::to_string(10000 + i)))});
  std::string resumo = dfe::Resumo(dfe::Chave());
  const std::string nome = "Fornecedor Ipê Ltda";
  // The issuer name is replaced by 1000 entity references, and case two puts a DTD declaration
  // before this summary.
  resumo.replace(resumo.find(nome), nome.size(), dfe::Referencias(1000));
  const std::vector<Caso> casos = {
      {"51 documents", [&] { Stub.Documentos(cinquentaEUm, 51); }, "resposta com mais de 50 documentos recusada"},
      {"a document with an entity bomb",
       [&] {
         Stub.Documentos({{41, "resEvento_v1.01.xsd", dfe::ResumoEvento(dfe::Chave())},
                          {42, "resNFe_v1.01.xsd", dfe::DtdEntidade("resNFe", 10000) + resumo}},
                         50);
       },
       "docZip do NSU 000000000000042 com declaração DTD ou de entidade recusado"},
      {"an answer with an entity bomb",
       [&] { Stub.Resposta(dfe::Resposta("", dfe::DtdEntidade("soap:Envelope", 100000), dfe::Referencias(10000))); },
       "resposta com declaração DTD ou de entidade recusada"},
  };
  for (const Caso& caso : casos) {
    // Each case starts at NSU 40, which must still read 40 after the refusal.
    Dados.Run("DELETE FROM DFE_CONSULTA; UPDATE SYSTEM_CONFIG_NFCOMPRA SET ULTIMO_NSU = '40';");
    Mark();
    caso.Prepara();
    // As written, a request that fails ends the run as done.
    EXPECT_TRUE(Operacao.ComandoDFeDistribuicaoConsulta()) << caso.Nome;
    const std::vector<std::string> linhas = Linhas("ComandoDFeDistribuicaoConsulta");
    const std::string linha = "-EDistribuicaoDFe: HTTP 200 OK: " + caso.Erro + ";";
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), linha), linhas.end()) << caso.Nome << "\n" << Log();
    EXPECT_EQ(UltimoNSU(), "40") << caso.Nome;
    EXPECT_TRUE(Consultas().empty()) << caso.Nome;
    EXPECT_EQ(Dados.Query("SELECT COUNT(*) FROM NFCOMPRA_MANIFESTO").at(0).at(0), "0") << caso.Nome;
    EXPECT_EQ(Dados.Query("SELECT COUNT(*) FROM NFCOMPRA_MANIFESTO_EVENTO").at(0).at(0), "0") << caso.Nome;
  }
  // The last request of the loop asked from 40 again.
  EXPECT_EQ(Stub.Requests().back().UltNSU, "000000000000040");

  // The single query records the reason with its row.
  EXPECT_FALSE(Operacao.ComandoDFeDistribuicaoConsulta(tdidfeConsultaNSU, "", "9"));
  EXPECT_EQ(Dados.Query("SELECT RETORNO_COD, RETORNO_ERRO FROM DFE_CONSULTA"),
            (Rows{{"", "HTTP 200 OK: resposta com declaração DTD ou de entidade recusada"}}));
}

TEST_F(DFeDistribuicaoTest, TheDailyRestartIsTheOperatorsChoiceAndAStoredNsuOutOfFormIsNotSent) {
  Stub.Documentos({}, 50, 0);
  // The daily restart is on, and the stored NSU is 41.
  Parametro("DFeUltimoNSUzeradoDia", "1");
  Dados.Run("UPDATE SYSTEM_CONFIG_NFCOMPRA SET ULTIMO_NSU = '41';");
  // The first run of the day sends 41 and writes the day's ULTIMONSU marker; the second finds the
  // marker, starts at 0 and writes the marker again.
  EXPECT_FALSE(Operacao.ComandoDFeDistribuicaoConsulta());
  EXPECT_FALSE(Operacao.ComandoDFeDistribuicaoConsulta());
  // With the daily restart off, only the stored value's form sends the third request from zero,
  // logged as invalid.
  Dados.Run("UPDATE SYSTEM_CONFIG_NFCOMPRA SET ULTIMO_NSU = '1'' OR ''1'' = ''1';");
  Parametro("DFeUltimoNSUzeradoDia", "0");
  EXPECT_FALSE(Operacao.ComandoDFeDistribuicaoConsulta());
  const std::vector<DFeStub::Request> pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0].UltNSU, "000000000000041") << "the first run of the day goes on from the stored NSU";
  EXPECT_EQ(pedidos[1].UltNSU, "000000000000000");
  EXPECT_EQ(pedidos[2].UltNSU, "000000000000000");
  EXPECT_TRUE(TemLinha("-NSU zerado por escolha do operador (DFeUltimoNSUzeradoDia = 1, nova execução no dia);"));
  EXPECT_TRUE(TemLinha("-NSU registrado inválido (1' OR '1' = '1);"));
  EXPECT_EQ(Dados.Query("SELECT COUNT(*) FROM SISTEMA_REGISTRO WHERE REGISTRO = 'ULTIMONSU" +
                        FormatDateTime("yyyyMMdd", Date()) + "'").at(0).at(0),
            "2")
      << "the marker is written on every run that asks for it";
}

TEST_F(DFeDistribuicaoTest, TheSingleQueryKeepsItsAnswerAndStoresTheInvoiceOfTheKey) {
  const std::string a = dfe::Chave();
  // A single full invoice with NSU 7.
  Stub.Documentos({{7, "procNFe_v4.00.xsd", dfe::Processo(a)}}, 50);
  ASSERT_TRUE(Operacao.ComandoDFeDistribuicaoConsulta(tdidfeConsultaChave, a, "")) << Log();
  // Asking from NSU 9 finds nothing (137) yet returns true.
  EXPECT_TRUE(Operacao.ComandoDFeDistribuicaoConsulta(tdidfeConsultaNSU, "", "9"));
  // A key with quotes fails before any request, so only two requests are counted.
  EXPECT_FALSE(Operacao.ComandoDFeDistribuicaoConsulta(tdidfeConsultaChave, "3524' OR '1' = '1", ""));
  EXPECT_EQ(Stub.Requests().size(), 2u) << "a key out of form is not sent";
  for (const DFeStub::Request& pedido : Stub.Requests()) EXPECT_TRUE(pedido.Problems.empty());
  // Rows in insertion order: TIPO 2 for the key query, 1 for the NSU query.
  EXPECT_EQ(Dados.Query("SELECT TIPO, RETORNO_COD, RETORNO_TXT, RETORNO_ERRO FROM DFE_CONSULTA ORDER BY "
                        "ID_DFECONSULTA"),
            (Rows{{"2", "138", "Documento localizado", ""}, {"1", "137", "Nenhum documento localizado", ""}}));
  EXPECT_NE(ArquivoGuardado(a).find("<nProt>135240000000001</nProt>"), std::string::npos);
}

// A summary or a full invoice whose access key a purchase invoice already registered
// carries (NFCOMPRA.NF_CHAVE, on the product's own table as a shop has it) names that
// invoice.
TEST_F(DFeDistribuicaoTest, ASummaryAndAFullInvoiceNameThePurchaseInvoiceOfTheirKey) {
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

  // The summary with no purchase invoice gets an empty link; the rows follow the keys' string
  // order.
  EXPECT_EQ(Dados.Query("SELECT NF_CHAVE, ID_NFCOMPRA FROM NFCOMPRA_MANIFESTO ORDER BY NF_CHAVE"),
            (Rows{{resumo, "71"}, {semCompra, ""}, {processo, "72"}}))
      << Log();
}

}  // namespace
