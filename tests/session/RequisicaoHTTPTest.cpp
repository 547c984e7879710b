/*
 * Exercises the session's HTTP request path against a local WebApiStub. Each request is sent,
 * recorded in the API_REQUISICAO tables and logged step by step. Requisita notes the log length
 * before each call, so LogLines returns only that call's lines, starting at the
 * "DataHttp.RequisicaoHTTP:" header. Id reads the id of the latest recorded request. The tests
 * check what the stub received, what the caller's response string holds afterwards, the rows
 * written and the exact log lines.
 */
#include "session/UnitIdHttp.Data.h"

#include <gtest/gtest.h>

#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"
#include "support/WebApiStub.h"

namespace {

using Lines = std::vector<std::string>;

class RequisicaoHTTPTest : public SessionFixture {
 protected:
  // Every test needs the stub listening, and a failed ASSERT here stops the test before it sends
  // anything.
  void SetUp() override { ASSERT_TRUE(Stub.Running()); }

  bool Requisita(THttpMethod metodo, std::string& resposta, const std::string& corpo,
                 const std::vector<std::string>& segredos = {}) {
    // Marks where this call's log lines begin, so lines from earlier calls in the same test are
    // left out.
    FMark = Log().size();
    // Connect and read waits are capped at 2 s and 5 s, so a stub that goes quiet fails the test
    // instead of hanging it.
    Cliente.ConnectTimeoutMs = 2000;
    Cliente.ReadTimeoutMs = 5000;
    return Session.Http().RequisicaoHTTP(Cliente, Stub.BaseUrl() + "mensagens?canal=1", apiWhatsappGW, metodo,
                                         resposta, corpo, segredos);
  }
  Lines LogLines() const {
    // The predicate names the header line that opens this call's block in the log.
    return OwnLogLines(Log(), FMark, [](const std::string& line) { return line == "DataHttp.RequisicaoHTTP:"; });
  }
  std::string Id() { return std::to_string(Session.Http().FIdUltimaRequisicao); }

  WebApiStub Stub;
  HttpRequest Cliente;

 private:
  std::size_t FMark = 0;
};

TEST_F(RequisicaoHTTPTest, APostIsSentRecordedAndLoggedLineByLine) {
  std::string resposta = "antes";
  // The body holds a CR LF pair. The stub receives it with the pair removed, the body table keeps
  // it as sent, and the log shows each of the two characters as "?".
  ASSERT_TRUE(Requisita(hmPost, resposta, "{\"numero\": \"5511\",\r\n \"texto\": \"Olá\"}")) << Log();

  const auto pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Method, "POST");
  EXPECT_EQ(pedidos[0].Path, "/mensagens?canal=1");
  EXPECT_EQ(pedidos[0].Body, "{\"numero\": \"5511\", \"texto\": \"Olá\"}");
  EXPECT_EQ(resposta.substr(0, 17), "{\"Codigo\": \"006\",");

  const std::string url = Stub.BaseUrl() + "mensagens?canal=1";
  // METODO stores the THttpMethod's integer value, the same conversion the per-method test checks.
  EXPECT_EQ(Dados.Query("SELECT ID_APIREQUISICAO, API, METODO, URL FROM API_REQUISICAO"),
            (Rows{{Id(), "3", "2", url}}));
  EXPECT_EQ(Dados.Query("SELECT ID_APIREQUISICAO, CAST(TXT AS VARCHAR(2000)) FROM API_REQUISICAO_CORPO"),
            (Rows{{Id(), "{\"numero\": \"5511\",\r\n \"texto\": \"Olá\"}"}}));
  EXPECT_EQ(Dados.Query("SELECT ID_APIREQUISICAO, CODIGO, RESPOSTA, CAST(CORPOTXT AS VARCHAR(2000)) FROM API_REQUISICAO_RESPOSTA"),
            (Rows{{Id(), "200", "OK", resposta}}));
  // The log first records the inputs, including the caller's earlier response text, then each
  // step, and ends with "= Sim;" and the closing line.
  EXPECT_EQ(LogLines(),
            (Lines{"DataHttp.RequisicaoHTTP:", "-FIdHTTP = ;", "-FURL = " + url + ";",
                   // The log writer shows control characters as "?".
                   "-FBody = {\"numero\": \"5511\",?? \"texto\": \"Olá\"};", "-FResponse = antes;",
                   "-FMethod = hmPost;", "-FApi = apiWhatsappGW;", "-Prepara: Corpo da requisição;",
                   "-Id. da requisição = " + Id() + ";", "-Transmite: Requisição HTTP;", "-Retorno = 200 - OK;",
                   "-Registra: Dados do retorno;", "DataHttp.RequisicaoHTTP = Sim;", "DataHttp.RequisicaoHTTP;"}));
}

// GET and HEAD send no body. GET, PUT and PATCH copy the answer into the caller's string and
// record it. DELETE, OPTIONS, TRACE and HEAD leave the string untouched and record NULL.
TEST_F(RequisicaoHTTPTest, EachMethodSendsItsBodyAndKeepsTheAnswerOnlyWhereItShould) {
  struct Caso {
    THttpMethod metodo;
    const char* http;
    bool levaCorpo;
    bool guardaResposta;
  };
  for (const Caso& c : {Caso{hmGet, "GET", false, true}, Caso{hmPut, "PUT", true, true},
                        Caso{hmPatch, "PATCH", true, true}, Caso{hmDelete, "DELETE", true, false},
                        Caso{hmOptions, "OPTIONS", true, false}, Caso{hmTrace, "TRACE", true, false},
                        Caso{hmHead, "HEAD", false, false}}) {
    SCOPED_TRACE(c.http);
    // The stub's request list keeps growing across iterations, so each case compares against the
    // count taken before its own call.
    const std::size_t antes = Stub.Requests().size();
    std::string resposta = "da chamada anterior";
    ASSERT_TRUE(Requisita(c.metodo, resposta, "{\"id\": 7}")) << Log();

    const auto pedidos = Stub.Requests();
    ASSERT_EQ(pedidos.size(), antes + 1);
    EXPECT_EQ(pedidos.back().Method, c.http);
    EXPECT_EQ(pedidos.back().Body, c.levaCorpo ? "{\"id\": 7}" : "");
    EXPECT_EQ(resposta.find("\"Codigo\": \"006\"") != std::string::npos, c.guardaResposta) << resposta;
    EXPECT_EQ(resposta == "da chamada anterior", !c.guardaResposta);
    // The caller's earlier text is never recorded as this request's answer.
    EXPECT_EQ(Dados.Value("SELECT COALESCE(CAST(CORPOTXT AS VARCHAR(2000)), '<null>') FROM API_REQUISICAO_RESPOSTA WHERE ID_APIREQUISICAO = " +
                          Id()),
              c.guardaResposta ? resposta : "<null>");
    EXPECT_EQ(Dados.Value("SELECT METODO FROM API_REQUISICAO WHERE ID_APIREQUISICAO = " + Id()),
              std::to_string(static_cast<int>(c.metodo)));
  }
}

// A body of only blanks and CR LF still writes the request and response rows, but no body row.
TEST_F(RequisicaoHTTPTest, ABlankBodyWritesNoBodyRow) {
  std::string resposta;
  ASSERT_TRUE(Requisita(hmPost, resposta, " \r\n ")) << Log();
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM API_REQUISICAO"), "1");
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM API_REQUISICAO_CORPO"), "0");
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM API_REQUISICAO_RESPOSTA"), "1");
}

// Both failures return false and keep the request row. A 500 answer's text still reaches the
// caller, while a dropped connection leaves the string as it was.
TEST_F(RequisicaoHTTPTest, FailuresGiveFalseAndKeepTheRequestRowOnly) {
  struct Caso {
    const char* modo;
    std::string linha;  // the line after "-Transmite: Requisição HTTP;"
  };
  for (const Caso& c : {Caso{"erro500", "-Retorno = 500 - Internal Server Error;"}, Caso{"queda", "-Erro = "}}) {
    SCOPED_TRACE(c.modo);
    Stub.Mode(c.modo);
    std::string resposta = "anterior";
    EXPECT_FALSE(Requisita(hmPost, resposta, "{}"));
    // An answer that came is handed over whatever its status, for the caller's message.
    EXPECT_EQ(resposta, std::string(c.modo) == "erro500" ? "Falha interna do servidor" : "anterior");
    const Lines linhas = LogLines();
    ASSERT_GE(linhas.size(), 12u);
    // Index 10 is the line right after "-Transmite". The ten lines before it run from the header
    // to the id line, as in the POST log above.
    EXPECT_EQ(linhas[10].substr(0, c.linha.size()), c.linha);
    if (std::string(c.modo) == "erro500") {
      EXPECT_EQ(linhas[11], "-Requisição não processada;");
    }
    EXPECT_EQ(linhas.back(), "DataHttp.RequisicaoHTTP;");
    EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM API_REQUISICAO WHERE ID_APIREQUISICAO = " + Id()), "1");
  }
  // Checked once after the loop: neither failure wrote a response row.
  EXPECT_EQ(Dados.Value("SELECT COUNT(*) FROM API_REQUISICAO_RESPOSTA"), "0");
}

// CONNECT reaches the stub not at all, and the status is logged as 0 with empty text.
TEST_F(RequisicaoHTTPTest, ConnectSendsNothing) {
  std::string resposta;
  EXPECT_FALSE(Requisita(hmConnect, resposta, "{}"));
  EXPECT_TRUE(Stub.Requests().empty());
  EXPECT_EQ(LogLines()[10], "-Retorno = 0 - ;");
}

// Each listed secret is replaced by "****" in the logged body, the stored URL and the body row,
// but the stub receives the real text. The "canal=1" entry masks the URL's query.
TEST_F(RequisicaoHTTPTest, TheCallersSecretsAreMaskedInTheLogAndTheRecordsButSent) {
  std::string resposta;
  ASSERT_TRUE(Requisita(hmPost, resposta, "apikey=chave-secreta-123&texto=oi", {"chave-secreta-123", "canal=1"}))
      << Log();
  EXPECT_EQ(Stub.Requests().at(0).Body, "apikey=chave-secreta-123&texto=oi");
  EXPECT_EQ(Stub.Requests().at(0).Path, "/mensagens?canal=1");
  EXPECT_EQ(LogLines().at(3), "-FBody = apikey=****&texto=oi;");
  // The search covers the whole log, so no step may write the first secret unmasked.
  EXPECT_EQ(Log().find("chave-secreta-123"), std::string::npos);
  EXPECT_EQ(Dados.Query("SELECT URL, CAST(C.TXT AS VARCHAR(200)) FROM API_REQUISICAO R "
                        "JOIN API_REQUISICAO_CORPO C ON C.ID_APIREQUISICAO = R.ID_APIREQUISICAO"),
            (Rows{{Stub.BaseUrl() + "mensagens?****", "apikey=****&texto=oi"}}));
}

}  // namespace
