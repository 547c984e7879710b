/*
 * Drives TDataTirselID::EnviaComando against a local web API stub and checks three records of each
 * call against one another: the exact envelope posted, the rows in WEB_REQUISICAO,
 * WEB_REQUISICAO_CONTEUDO, WEB_RESPOSTA and WEB_RESPOSTA_CONTEUDO, and the trace the command
 * writes to the session log. SetUp points the ApiWebURL parameter at the stub, a test picks the
 * stub's reply with Mode, and Envia marks the log length first so LogLines and LogDesde see only
 * what that call wrote. The envelope helpers and the source of the content key are also checked
 * directly.
 */
#include "commands/UnitTirselID.Data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "commands/ApiWebConfig.h"
#include "runtime/SecretsFile.h"
#include "runtime/Versao.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"
#include "support/WebApiStub.h"

namespace {

using Lines = std::vector<std::string>;

// The token the sent envelope must carry verbatim, and that must appear nowhere in the log written
// after the mark.
const std::string kToken = "demo-3f6c1a2e-papelaria-ipe";
// Plain content before ciphering; Envia sends CriptografaConteudoWeb of it, and the stub's
// deciphered Conteudo must equal it byte for byte.
const std::string kConteudo = R"({"Fone": "5511987654321", "Texto": "Olá, preciso de ajuda"})";

// The predicate handed to OwnLogLines: the opening lines of the command's section and of its two
// HTTP sections.
bool Proprio(const std::string& line) {
  return line == "DataTirselID.EnviaComando:" || line == "DataTirselID.ApiWebClientHttpTransmiteRequisicao:" ||
         line == "DataTirselID.ApiWebClientHttpRecebeResposta:";
}

class EnviaComandoTest : public SessionFixture {
 protected:
  // Every test starts with the address configured; the one that checks a missing address clears it
  // itself.
  void SetUp() override {
    ASSERT_TRUE(Stub.Running());
    ASSERT_TRUE(Session.Parametros().GravaParametro("ApiWebURL", Stub.BaseUrl()));
  }

  // Builds a fresh TDataTirselID on each call, so state from an earlier call or loop iteration
  // cannot leak in.
  bool Envia(std::string& resposta, ApiWeb::TComando comando = ApiWeb::cmdWhatsappSuporte) {
    // Taken before the call, so LogLines and LogDesde skip whatever earlier calls or tests logged.
    FMark = Log().size();
    TDataTirselID tirselId(nullptr, &Session);
    return tirselId.EnviaComando(comando, CriptografaConteudoWeb(kConteudo), resposta);
  }
  Lines LogLines() const { return OwnLogLines(Log(), FMark, Proprio); }
  // Unfiltered raw text, so a search covers every line written since the mark, not only the ones
  // OwnLogLines keeps.
  std::string LogDesde() const { return Log().substr(FMark); }
  std::string Conta(const std::string& tabela) const { return Dados.Value("SELECT COUNT(*) FROM " + tabela); }
  // MAX picks the row the latest Envia registered, relying on ids that grow with each request.
  std::string Id() const { return Dados.Value("SELECT MAX(ID_WEBREQUISICAO) FROM WEB_REQUISICAO"); }

  WebApiStub Stub;

 private:
  std::size_t FMark = 0;
};

TEST_F(EnviaComandoTest, TheEnvelopeGoesOutByteForByteAndEveryStepIsRecorded) {
  std::string resposta;
  ASSERT_TRUE(Envia(resposta)) << Log();

  const std::string id = Id();
  const std::string cifrado = CriptografaConteudoWeb(kConteudo);
  // The sent body carries the recorded id in IdcRequisicao and the real token; the double spaces
  // and the trailing space are part of the byte comparison.
  const std::string envelope = "{  \"IdcRequisicao\": " + id + ",  \"IdwRequisicao\": 0,  \"Versao\": \"" +
                               VersaoEmExecucao() + "\",  \"Token\": \"" + kToken +
                               "\",  \"CNPJ\": \"34567891000184\",  \"Comando\": \"cmdWhatsappSuporte\",  "
                               "\"Resposta\": \"\",  \"Mensagem\": \"\",  \"Conteudo\": \"" + cifrado + "\" } ";
  const auto pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Method, "POST");
  EXPECT_EQ(pedidos[0].Path, "/");
  EXPECT_EQ(pedidos[0].ContentType, "application/json; charset = \"UTF-8\"");
  EXPECT_EQ(pedidos[0].Body, envelope);
  ASSERT_TRUE(pedidos[0].HasConteudo);
  EXPECT_EQ(pedidos[0].Conteudo, kConteudo);

  // The stub's reply supplies code 006 and an IdwRequisicao, which must reappear as IDW_RESPOSTA
  // and in the trace.
  const nlohmann::json reply = nlohmann::json::parse(resposta);
  EXPECT_EQ(reply["Codigo"], "006");
  const std::string idw = std::to_string(reply["IdwRequisicao"].get<int>());
  // METODO is stored as 1, the same value the trace prints as FMetodo.
  EXPECT_EQ(Dados.Query("SELECT ID_WEBREQUISICAO, METODO, URL FROM WEB_REQUISICAO"), (Rows{{id, "1", Stub.BaseUrl()}}));
  // The stored content is the envelope with the id already inserted; the CAST lets the blob
  // compare as text.
  EXPECT_EQ(Dados.Query("SELECT ID_WEBREQUISICAO, CAST(CONTEUDO AS VARCHAR(2000)) FROM WEB_REQUISICAO_CONTEUDO"), (Rows{{id, envelope}}));
  EXPECT_EQ(Dados.Query("SELECT ID_WEBREQUISICAO, IDW_RESPOSTA, CODIGO, RESPOSTA FROM WEB_RESPOSTA"),
            (Rows{{id, idw, "200", "OK"}}));
  EXPECT_EQ(Dados.Query("SELECT ID_WEBREQUISICAO, CAST(CONTEUDO AS VARCHAR(2000)) FROM WEB_RESPOSTA_CONTEUDO"), (Rows{{id, resposta}}));

  // The token shows masked; the enciphered content is no secret.
  const std::string mascarado = "{  \"IdcRequisicao\": 0,  \"IdwRequisicao\": 0,  \"Versao\": \"" +
                                VersaoEmExecucao() +
                                "\",  \"Token\": \"****\",  \"CNPJ\": \"34567891000184\",  \"Comando\": "
                                "\"cmdWhatsappSuporte\",  \"Resposta\": \"\",  \"Mensagem\": \"\",  \"Conteudo\": \"" +
                                cifrado + "\" } ";
  // Each section opens with its name and a colon and, on success, closes with "= Sim;" followed by
  // the bare name. The logged FBody still shows IdcRequisicao 0 because it is written before the
  // request is registered and given its id.
  EXPECT_EQ(LogLines(),
            (Lines{"DataTirselID.EnviaComando:",
                   "-FComando = cmdWhatsappSuporte;",
                   "-FConteudo = " + cifrado + ";",
                   "-FResposta = ;",
                   "-Prepara: Dados do emitente;",
                   "-Prepara: Api;",
                   "-Prepara: Conteudo;",
                   "-Executa: Envio da requisição;",
                   "DataTirselID.ApiWebClientHttpTransmiteRequisicao:",
                   "-FURL = " + Stub.BaseUrl() + ";",
                   "-FBody = " + mascarado + ";",
                   "-FMetodo = 1;",
                   "-Prepara: Conteúdo da requisição;",
                   "-Registra: Dados da requisição;",
                   "-Idc da requisição = " + id + ";",
                   "-URL = " + Stub.BaseUrl() + ";",
                   "-Prepara: Componente de envio;",
                   "-Transmite: Requisição http;",
                   "-Retorno = 200 - OK;",
                   "-Verifica: Resposta da requisição http;",
                   "DataTirselID.ApiWebClientHttpRecebeResposta:",
                   "-FIdHTTP = ;",
                   "-FIdcRequisicao = " + id + ";",
                   "-Verifica: Conteudo da resposta;",
                   "-Exibe: Mensagem de retorno do servidor;",
                   "-Retorno = 006 - Comando executado;",
                   "-Registra dados da resposta;",
                   "-Idw da requisição = " + idw + ";",
                   "DataTirselID.ApiWebClientHttpRecebeResposta = Sim;",
                   "DataTirselID.ApiWebClientHttpRecebeResposta;",
                   "DataTirselID.ApiWebClientHttpTransmiteRequisicao = Sim;",
                   "DataTirselID.ApiWebClientHttpTransmiteRequisicao;",
                   "-Verifica resposta;",
                   "DataTirselID.EnviaComando = Sim;",
                   "DataTirselID.EnviaComando;"}));
  EXPECT_EQ(LogDesde().find(kToken), std::string::npos);
}

// Runs 008 then 007: both replies are recorded with HTTP code 200, and only the second-to-last
// trace line tells success from failure.
TEST_F(EnviaComandoTest, OnlyCodes006And008AreSuccessButEveryCodedReplyIsRecorded) {
  for (const char* codigo : {"008", "007"}) {
    SCOPED_TRACE(codigo);
    Stub.Mode(codigo);
    std::string resposta;
    EXPECT_EQ(Envia(resposta), std::string(codigo) == "008");
    EXPECT_EQ(nlohmann::json::parse(resposta)["Codigo"], codigo);
    const std::string id = Id();
    EXPECT_EQ(Dados.Value("SELECT CODIGO FROM WEB_RESPOSTA WHERE ID_WEBREQUISICAO = " + id), "200");
    EXPECT_EQ(Dados.Value("SELECT CAST(CONTEUDO AS VARCHAR(2000)) FROM WEB_RESPOSTA_CONTEUDO WHERE ID_WEBREQUISICAO = " + id), resposta);
    const Lines linhas = LogLines();
    ASSERT_GE(linhas.size(), 3u);
    // On a refused code, "-Comando não executado;" comes right before the bare closing line, with
    // no "= Sim".
    EXPECT_EQ(linhas[linhas.size() - 2],
              std::string(codigo) == "008" ? "DataTirselID.EnviaComando = Sim;" : "-Comando não executado;");
  }
  // One response row per iteration, so two after the loop.
  EXPECT_EQ(Conta("WEB_RESPOSTA"), "2");
  EXPECT_EQ(Conta("WEB_RESPOSTA_CONTEUDO"), "2");
}

// The stub answers with text that is not JSON, so parsing fails inside RecebeResposta and each
// enclosing section closes without "= Sim".
TEST_F(EnviaComandoTest, AReplyThatIsNotJsonIsLoggedAndNotRecorded) {
  Stub.Mode("texto");
  std::string resposta;
  EXPECT_FALSE(Envia(resposta));
  // The body is handed back only when the transmission succeeded.
  EXPECT_EQ(resposta, "");
  const Lines linhas = LogLines();
  const auto pos = std::find(linhas.begin(), linhas.end(), "-Verifica: Conteudo da resposta;");
  ASSERT_NE(pos, linhas.end());
  // Nine lines from the marker: the marker itself, the parse error, and the seven fixed lines
  // compared below.
  ASSERT_GE(linhas.end() - pos, 9);
  // Only the fixed prefix of the parser's exception message is compared, since the rest names a
  // position in the text.
  EXPECT_EQ(pos[1].substr(0, 30), "-Erro: [json.exception.parse_e");
  EXPECT_EQ(Lines(pos + 2, linhas.end()),
            (Lines{"-Exibe: Mensagem de retorno do servidor;", "-Resposta não informada;",
                   "DataTirselID.ApiWebClientHttpRecebeResposta;", "-Erro ao receber resposta da requisição;",
                   "DataTirselID.ApiWebClientHttpTransmiteRequisicao;", "-Não foi possível transmitir a requisição;",
                   "DataTirselID.EnviaComando;"}));
  // The request and its content are recorded before sending; with no usable reply, no response row
  // is written.
  EXPECT_EQ(Conta("WEB_REQUISICAO"), "1");
  EXPECT_EQ(Conta("WEB_REQUISICAO_CONTEUDO"), "1");
  EXPECT_EQ(Conta("WEB_RESPOSTA"), "0");
}

// A 500 reply and a dropped connection both fail after the request was registered and reached the
// stub.
TEST_F(EnviaComandoTest, AServerErrorOrADroppedConnectionGivesFalseWithTheRequestRecorded) {
  struct Caso {
    const char* modo;
    Lines fim;  // the last lines, from the answer on
  };
  for (const Caso& c : {
           Caso{"erro500",
                {"-Retorno = 500 - Internal Server Error;", "-Requisição não processada;",
                 "DataTirselID.ApiWebClientHttpTransmiteRequisicao;", "-Não foi possível transmitir a requisição;",
                 "DataTirselID.EnviaComando;"}},
           Caso{"queda",
                {"-Erro: ", "DataTirselID.ApiWebClientHttpTransmiteRequisicao;",
                 "-Não foi possível transmitir a requisição;", "DataTirselID.EnviaComando;"}},
       }) {
    SCOPED_TRACE(c.modo);
    Stub.Mode(c.modo);
    // Preset so the test can show that a failed call leaves the caller's string untouched.
    std::string resposta = "anterior";
    EXPECT_FALSE(Envia(resposta));
    EXPECT_EQ(resposta, "anterior");
    Lines linhas = LogLines();
    ASSERT_GE(linhas.size(), c.fim.size());
    // Keeps only the last c.fim.size() lines, the part from the answer on.
    linhas.erase(linhas.begin(), linhas.end() - static_cast<long>(c.fim.size()));
    // The text after "-Erro: " comes from the transport and varies, so it is cut to the prefix
    // before comparing.
    if (linhas[0].rfind("-Erro: ", 0) == 0) linhas[0] = "-Erro: ";
    EXPECT_EQ(linhas, c.fim);
  }
  EXPECT_EQ(Conta("WEB_REQUISICAO"), "2");
  EXPECT_EQ(Conta("WEB_REQUISICAO_CONTEUDO"), "2");
  EXPECT_EQ(Conta("WEB_RESPOSTA"), "0");
  EXPECT_EQ(Stub.Requests().size(), 2u);
}

// Two preconditions, checked in this order: the emitter's data comes first (index 4), then the API
// address, whose absence is reported at index 6.
TEST_F(EnviaComandoTest, WithoutPersonOneOrABaseAddressNothingIsSentOrRecorded) {
  std::string resposta;
  Session.Parametros().GravaParametro("ApiWebURL", "");
  EXPECT_FALSE(Envia(resposta));
  EXPECT_EQ(LogLines().at(6), "-Endereço da API web não configurado (parâmetro ApiWebURL);");

  Session.Parametros().GravaParametro("ApiWebURL", Stub.BaseUrl());
  // Removes the rows that refer to person 1 before the person row itself, so the emitter lookup
  // finds nothing.
  Dados.Run("DELETE FROM PESSOA_REGISTRO WHERE ID_PESSOA = 1; DELETE FROM EMITENTES WHERE ID_PESSOA = 1;"
            "DELETE FROM PESSOAS WHERE ID_PESSOA = 1;");
  // With no emitter the trace stops right after "Prepara: Dados do emitente", before the address
  // is even checked.
  EXPECT_FALSE(Envia(resposta));
  EXPECT_EQ(LogLines(), (Lines{"DataTirselID.EnviaComando:", "-FComando = cmdWhatsappSuporte;",
                               "-FConteudo = " + CriptografaConteudoWeb(kConteudo) + ";", "-FResposta = ;",
                               "-Prepara: Dados do emitente;", "DataTirselID.EnviaComando;"}));

  EXPECT_TRUE(Stub.Requests().empty());
  EXPECT_EQ(Conta("WEB_REQUISICAO"), "0");
  EXPECT_EQ(Conta("WEB_REQUISICAO_CONTEUDO"), "0");
}

TEST(ApiWebEnvelope, ValuesAreEscapedAndLeftAsTheyAreWhenNothingNeedsIt) {
  TApiWeb apiWeb;
  apiWeb.Versao = "1001";
  apiWeb.Token = "to\"k\\en";
  apiWeb.CNPJ = "12";
  apiWeb.Comando = ApiWeb::cmdRecebeWebHook;
  apiWeb.Conteudo = "linha\r\nção\x01";
  const std::string texto = EnvelopeTexto(apiWeb);
  EXPECT_EQ(texto, "{  \"IdcRequisicao\": 0,  \"IdwRequisicao\": 0,  \"Versao\": \"1001\",  \"Token\": "
                   "\"to\\\"k\\\\en\",  \"CNPJ\": \"12\",  \"Comando\": \"cmdRecebeWebHook\",  \"Resposta\": \"\",  "
                   "\"Mensagem\": \"\",  \"Conteudo\": \"linha\\r\\nção\\u0001\" } ");
  EXPECT_EQ(nlohmann::json::parse(texto)["Token"], apiWeb.Token);
  // Masking takes the raw token yet removes its escaped form from the text, leaving "****" in its
  // place.
  EXPECT_EQ(EnvelopeMascarado(texto, apiWeb.Token).find("to\\\"k"), std::string::npos);
  EXPECT_NE(EnvelopeMascarado(texto, apiWeb.Token).find("\"Token\": \"****\","), std::string::npos);
  // EnvelopeComIdentificador writes the given id into IdcRequisicao and leaves the rest of the
  // text intact.
  EXPECT_EQ(EnvelopeComIdentificador(texto, 42).substr(0, 22), "{  \"IdcRequisicao\": 42");
}

// Before the secrets file names a key, ChaveConteudoWeb returns its default; once the [APIWEB]
// section names ChaveConteudo, that value is used.
TEST_F(EnviaComandoTest, TheContentKeyComesFromTheSecretsFileWhenItNamesOne) {
  EXPECT_EQ(ChaveConteudoWeb(), "quavix4816");
  WriteFileText(ArquivoSegredos(), "[APIWEB]\nChaveConteudo=outra-chave\n");
  chmod(ArquivoSegredos().c_str(), 0600);
  EXPECT_EQ(ChaveConteudoWeb(), "outra-chave");

  // A second stub built with the new key reads the content back to kConteudo, which shows Envia
  // ciphers with the key from the file.
  WebApiStub outro("outra-chave");
  Session.Parametros().GravaParametro("ApiWebURL", outro.BaseUrl());
  std::string resposta;
  ASSERT_TRUE(Envia(resposta)) << Log();
  EXPECT_EQ(outro.Requests().at(0).Conteudo, kConteudo);
}

}  // namespace
