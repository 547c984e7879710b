/*
 * Tests the module that sends the demo shop's phone numbers and invoice queries to a central
 * server, played here by a local stub. SetUp adds three phones, starts the session and points the
 * host and port parameters at the stub. Each call then builds a fresh module through Modulo, which
 * also sets the log mark that Linhas reads from. Stub.Control sets the next answer, and
 * Stub.Requests returns what the stub received. Tipos reads every phone's kind afterwards to show
 * which rows an answer changed.
 */
#include "commands/UnitTirselDW.Data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "session/UnitSession.Parametro.Data.h"
#include "support/CentralStub.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"

namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

const std::string kCnpj = "34.567.891/0001-84";
const std::string kRegistro = "demo-3f6c1a2e-papelaria-ipe";

// The demo shop's two phones (1: a fixed line, kind 0; 2: WhatsApp, kind 3) and three more:
// an international mobile, a number of 7 digits, and phone 2's digits written otherwise.
class TirselDWTest : public SessionFixture {
 protected:
  void SetUp() override {
    Dados.Run(
        "INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, NUMERO) VALUES (3, 2, 1, '+55 (11) 91234-5678');"
        "INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, NUMERO) VALUES (4, 2, 0, '3456-789');"
        "INSERT INTO PESSOA_FONES (ID_PESFONE, ID_PESSOA, TIPOF, NUMERO) VALUES (5, 2, 1, '11 98765 4321');");
    ASSERT_TRUE(Session.SessionStart()) << Log();
    ASSERT_TRUE(Stub.Running());
    // The module reaches the stub through these two parameters, on loopback at the stub's own
    // port.
    Parametro("TirselDWHost", "127.0.0.1");
    Parametro("TirselDWPorta", std::to_string(Stub.Port()));
  }

  void Parametro(const std::string& nome, const std::string& valor, bool segredo = false) {
    ASSERT_TRUE(Session.Parametros().GravaParametro(nome, valor, segredo));
  }
  // The module, made afresh for each call as its callers do; the log mark set.
  TDataTirselDW& Modulo() {
    // Setting the mark here scopes Linhas to the module about to be called.
    FMark = Log().size();
    FModulo = std::make_unique<TDataTirselDW>(nullptr, &Session);
    return *FModulo;
  }
  Lines Linhas(const std::string& operacao) const {
    return OwnLogLines(Log(), FMark, [&](const std::string& line) { return line == "DataTirselDW." + operacao + ":"; });
  }
  // Each phone's kind, by identifier.
  Lines Tipos() const {
    Lines tipos;
    for (const auto& row : Dados.Query("SELECT TIPOF FROM PESSOA_FONES ORDER BY ID_PESFONE")) tipos.push_back(row[0]);
    return tipos;
  }

  CentralStub Stub;

 private:
  std::size_t FMark = 0;
  // Holds the latest module so that the returned reference stays valid; the next Modulo call
  // destroys it.
  std::unique_ptr<TDataTirselDW> FModulo;
};

// The kinds of phones 1 to 5, by identifier, before any answer is applied; a failing exchange must
// leave exactly these.
const Lines kAntes{"0", "3", "1", "0", "1"};

// Only numbers of at least 8 digits go out, as digits and once each; the answer's kinds
// land on every row with those digits, a fixed line and a WhatsApp row alike.
TEST_F(TirselDWTest, OnePostTelefoneSendsTheDigitsAndMarksThePhoneKindsFromTheAnswer) {
  Stub.Control({{"whatsapp", {"5511912345678"}}});
  ASSERT_TRUE(Modulo().OnePostTelefone()) << Log();

  // Sent are phone 1's digits, the digits shared by phones 2 and 5 (sent once), and phone 3's
  // digits; phone 4 has only 7 digits and is left out. Each number goes with whatsapp 0.
  const std::string enviado =
      R"([{"numero":"1134567890","whatsapp":0},{"numero":"11987654321","whatsapp":0},{"numero":"5511912345678","whatsapp":0}])";
  const std::string retorno =
      R"([{"numero": "1134567890", "whatsapp": 0}, {"numero": "11987654321", "whatsapp": 0}, {"numero": "5511912345678", "whatsapp": 1}])";
  // The stub marks only phone 3's number. Whatsapp 1 gives kind 3 and 0 gives kind 4, so phones 1,
  // 2 and 5 become 4, phone 3 stays 3 and phone 4 keeps 0.
  EXPECT_EQ(Tipos(), (Lines{"4", "4", "3", "0", "4"}));
  EXPECT_EQ(Linhas("OnePostTelefone"),
            (Lines{"DataTirselDW.OnePostTelefone:", "-Prepara: Parâmetros;", "-Prepara: Numeros;",
                   "-JsonData = " + enviado + ";", "-Executa: Envio de requisição;", "-CNPJ = " + kCnpj + ";",
                   "-Registro = " + kRegistro + ";", "-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;",
                   "-FJsonRetorno;", "-FJsonRetorno = " + retorno + ";", "-Registra: Fones de retorno;",
                   "-numero: 1134567890;", "-whatsapp: 0;", "-numero: 11987654321;", "-whatsapp: 0;",
                   "-numero: 5511912345678;", "-whatsapp: 1;", "-Result = OK;", "DataTirselDW.OnePostTelefone = Sim;",
                   "DataTirselDW.OnePostTelefone;"}));

  // One exchange makes exactly one request, to the PostTelefone event, carrying the shop's CNPJ,
  // its registration and the sent list.
  const auto pedidos = Stub.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0]["event"], "PostTelefone");
  EXPECT_EQ(pedidos[0]["group"], "TDataServerMethods.EventosOne");
  EXPECT_EQ(pedidos[0]["params"]["CNPJ"], kCnpj);
  EXPECT_EQ(pedidos[0]["params"]["REGISTRO"], kRegistro);
  EXPECT_EQ(pedidos[0]["params"]["JSONDATA"], enviado);
  EXPECT_EQ(pedidos[0]["user_agent"],
            "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/41.0.2227.0 "
            "Safari/537.36");
  // The password is a secret parameter: the log shows it masked only.
  EXPECT_EQ(Log().find("Quavix4816"), std::string::npos);
}

// The answer's numbers are matched by their digits. Every way the exchange can fail ends
// in false with its one line: an error before the answer is read changes no row, and a
// malformed element keeps the updates made before it.
TEST_F(TirselDWTest, OnePostTelefoneAnswersAndFailuresEndWithTheirLines) {
  struct Caso {
    const char* caso;
    json controle;
    Lines fim;  // the lines after "-Registro = ...;", up to the exit line
    Lines tipos;
  };
  // In the formatted-number case, "(11) 3456-7890" matches phone 1 by its digits and makes it kind
  // 3. In the case without whatsapp, phone 1 has already taken kind 4 from its value 2 when the
  // second element stops the loop.
  const Caso casos[] = {
      {"server error", {{"mode", "error500"}, {"message", "Empresa não encontrada"}},
       {"-Verifica: Mensagem de erro;", "-Erro no retorno da requisição (Empresa não encontrada);"}, kAntes},
      {"error in the reason phrase", {{"mode", "reason500"}, {"message", "Falha: banco indisponível"}},
       {"-Verifica: Mensagem de erro;", "-Erro no retorno da requisição (Falha: banco indisponível);"}, kAntes},
      {"Result false", {{"mode", "result-false"}, {"message", "Registro inválido"}},
       {"-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;", "-Result = false;",
        "DataTirselDW.OnePostTelefone = Não;"},
       kAntes},
      {"answer as formatted numbers", {{"jsondata", R"([{"numero":"(11) 3456-7890","whatsapp":1}])"}},
       {"-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;", "-FJsonRetorno;",
        R"(-FJsonRetorno = [{"numero":"(11) 3456-7890","whatsapp":1}];)", "-Registra: Fones de retorno;",
        "-numero: (11) 3456-7890;", "-whatsapp: 1;", "-Result = OK;", "DataTirselDW.OnePostTelefone = Sim;"},
       {"3", "3", "1", "0", "1"}},
      {"element without whatsapp", {{"jsondata", R"([{"numero":"1134567890","whatsapp":2},{"numero":"11987654321"}])"}},
       {"-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;", "-FJsonRetorno;",
        R"(-FJsonRetorno = [{"numero":"1134567890","whatsapp":2},{"numero":"11987654321"}];)",
        "-Registra: Fones de retorno;", "-numero: 1134567890;", "-whatsapp: 2;",
        R"(-Erro: Elemento de retorno inválido: {"numero":"11987654321"};)"},
       {"4", "3", "1", "0", "1"}},
      {"whatsapp as text", {{"jsondata", R"([{"numero":"11987654321","whatsapp":"1"}])"}},
       {"-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;", "-FJsonRetorno;",
        R"(-FJsonRetorno = [{"numero":"11987654321","whatsapp":"1"}];)", "-Registra: Fones de retorno;",
        R"(-Erro: Elemento de retorno inválido: {"numero":"11987654321","whatsapp":"1"};)"},
       kAntes},
      {"not a list", {{"jsondata", R"({"numero":"11987654321","whatsapp":1})"}},
       {"-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;", "-FJsonRetorno;",
        R"(-FJsonRetorno = {"numero":"11987654321","whatsapp":1};)", "-Registra: Fones de retorno;",
        R"(-Erro: Retorno não é uma lista JSON: {"numero":"11987654321","whatsapp":1};)"},
       kAntes},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.caso);
    // Kinds are reset to kAntes before each case, because earlier cases change them.
    Dados.Run("UPDATE PESSOA_FONES SET TIPOF = CASE ID_PESFONE WHEN 2 THEN 3 WHEN 3 THEN 1 WHEN 5 THEN 1 ELSE 0 END;");
    Stub.Control(caso.controle);
    // The expected result follows the case: true only where its last line before the exit line
    // says Sim.
    EXPECT_EQ(Modulo().OnePostTelefone(), caso.fim.back() == "DataTirselDW.OnePostTelefone = Sim;");
    Lines linhas = Linhas("OnePostTelefone");
    ASSERT_GE(linhas.size(), 7u);
    // The first seven own lines are the shared prefix up to the registration line; what follows,
    // without the exit line, is the case's own ending.
    EXPECT_EQ(Lines(linhas.begin() + 7, linhas.end() - 1), caso.fim);
    EXPECT_EQ(linhas.back(), "DataTirselDW.OnePostTelefone;");
    EXPECT_EQ(Tipos(), caso.tipos);
  }
}

TEST_F(TirselDWTest, WrongCredentialsOrNoServerSendNothingAndChangeNoRow) {
  // With a wrong secret password the stub answers 401; its status line becomes the logged reason
  // and the call ends false.
  Parametro("TirselDWSenha", "errada", /*segredo=*/true);
  EXPECT_FALSE(Modulo().OnePostTelefone());
  Lines linhas = Linhas("OnePostTelefone");
  EXPECT_EQ(Lines(linhas.end() - 3, linhas.end()),
            (Lines{"-Verifica: Mensagem de erro;", "-Erro no retorno da requisição (HTTP/1.1 401 Unauthorized);",
                   "DataTirselDW.OnePostTelefone;"}));
  EXPECT_EQ(Stub.Requests().at(0)["status"], 401);

  // With the right secret restored and the stub stopped, the request cannot be sent, and that is
  // logged right after the registration line.
  Parametro("TirselDWSenha", "Quavix4816", /*segredo=*/true);
  Stub.Stop();
  EXPECT_FALSE(Modulo().OnePostTelefone());
  linhas = Linhas("OnePostTelefone");
  EXPECT_EQ(Lines(linhas.end() - 3, linhas.end()),
            (Lines{"-Registro = " + kRegistro + ";", "-Requisição não enviada;", "DataTirselDW.OnePostTelefone;"}));
  EXPECT_EQ(Tipos(), kAntes);
}

// Every stored number goes out as its digits, one object per distinct stored text; the
// list comes back in the same parameter and its kinds are stored.
TEST_F(TirselDWTest, VerificaWhatsappFonesSendsEveryNumberAndStoresTheAnswer) {
  Stub.Control({{"whatsapp", {"11987654321"}}});
  ASSERT_TRUE(Modulo().VerificaWhatsappFones()) << Log();

  const auto pedido = Stub.Requests().at(0);
  EXPECT_EQ(pedido["event"], "VerificaWhatsappFones");
  EXPECT_EQ(pedido["group"], "TDataServerMethods.EventosPessoa");
  EXPECT_EQ(pedido["directions"]["JSONDATA"], "odINOUT");
  Lines enviados;
  // The sent list is parsed back, and every object must have gone out with whatsapp 0.
  for (const auto& fone : json::parse(pedido["params"]["JSONDATA"].get<std::string>())) {
    EXPECT_EQ(fone["whatsapp"], 0);
    enviados.push_back(fone["numero"]);
  }
  const Lines enviadosEmOrdem = enviados;
  std::sort(enviados.begin(), enviados.end());
  // The list is sorted because the sending order is not fixed. Every stored number is sent, phone
  // 4's seven digits too, and phones 2 and 5 go once each because their stored texts differ.
  EXPECT_EQ(enviados, (Lines{"1134567890", "11987654321", "11987654321", "3456789", "5511912345678"}));
  // Only 11987654321 is marked, so phones 2 and 5 become 3 and phones 1, 3 and 4 become 4.
  EXPECT_EQ(Tipos(), (Lines{"4", "3", "4", "4", "3"}));

  const Lines linhas = Linhas("VerificaWhatsappFones");
  EXPECT_EQ(Lines(linhas.begin(), linhas.begin() + 3),
            (Lines{"DataTirselDW.VerificaWhatsappFones:", "-Prepara: Parâmetros;", "-Prepara: Numeros;"}));
  EXPECT_EQ(linhas[3], "-JsonData = " + pedido["params"]["JSONDATA"].get<std::string>() + ";");
  EXPECT_EQ(Lines(linhas.begin() + 4, linhas.begin() + 9),
            (Lines{"-Executa: Envio de requisição;", "-CNPJ = " + kCnpj + ";", "-Registro = " + kRegistro + ";",
                   "-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;"}));
  EXPECT_EQ(linhas[10], "-Registra: Fones de retorno;");
  // The last number sent is the last one registered, so its whatsapp line depends on which number
  // came last.
  const std::string ultimo = enviadosEmOrdem.back();
  EXPECT_EQ(Lines(linhas.end() - 6, linhas.end()),
            (Lines{"-numero: " + ultimo + ";", ultimo == "11987654321" ? "-whatsapp: 1;" : "-whatsapp: 0;",
                   "-Verifica: Resultado;", "-Result = OK;",
                   "DataTirselDW.VerificaWhatsappFones = Sim;", "DataTirselDW.VerificaWhatsappFones;"}));

  Stub.Control({{"mode", "result-false"}, {"message", "Sem créditos"}});
  EXPECT_FALSE(Modulo().VerificaWhatsappFones());
  // A refusal in the result leaves the kinds that the successful call stored.
  EXPECT_EQ(Tipos(), (Lines{"4", "3", "4", "4", "3"}));
  const Lines recusa = Linhas("VerificaWhatsappFones");
  EXPECT_EQ(Lines(recusa.end() - 5, recusa.end()),
            (Lines{"-Verifica: Dados de retorno;", "-Verifica: Resultado;", "-Result = false;",
                   "DataTirselDW.VerificaWhatsappFones = Não;", "DataTirselDW.VerificaWhatsappFones;"}));
}

// The invoice list comes back as the server wrote it and a document as its exact bytes;
// a refused call leaves the caller's values alone.
TEST_F(TirselDWTest, InvoicesAndTheirDocumentsArriveAsSent) {
  const std::string faturas = R"([{"IdwRegFatura":"F-2026-11","Valor":149.9,"Obs":"açaí \"especial\""}])";
  Stub.Control({{"jsondata", faturas}});
  std::string lista = "anterior";
  // The list is passed in and out: its incoming value is logged, then replaced by the server's
  // text unchanged, escaped quotes and accents included.
  ASSERT_TRUE(Modulo().ConsultaFaturasEmpresa(lista)) << Log();
  EXPECT_EQ(lista, faturas);
  EXPECT_EQ(Linhas("ConsultaFaturasEmpresa"),
            (Lines{"DataTirselDW.ConsultaFaturasEmpresa:", "-FJsonData = anterior;", "-Prepara: Parâmetros;",
                   "-Executa: Envio de requisição;", "-CNPJ = " + kCnpj + ";", "-Registro = " + kRegistro + ";",
                   "-Verifica: Mensagem de erro;", "-Verifica: Dados de retorno;", "-Verifica: Resultado;",
                   "-Result = OK;", "DataTirselDW.ConsultaFaturasEmpresa = Sim;",
                   "DataTirselDW.ConsultaFaturasEmpresa;"}));

  // Built with an explicit length of 19 so the NUL byte stays in: 9 for the header line, 3 raw
  // bytes, 2 for CR LF and 5 for the trailer.
  const std::string documento("%PDF-1.4\n\x00\xff\xfe\r\n%%EOF", 19);
  Stub.Control({{"arquivo", "JVBERi0xLjQKAP/+DQolJUVPRg=="}});
  std::string arquivo = "antigo";
  ASSERT_TRUE(Modulo().BaixaDocumentoFatura("F-2026-11", arquivo)) << Log();
  // The document's bytes must arrive exactly, NUL and high bytes included.
  EXPECT_EQ(arquivo, documento);
  const Lines linhas = Linhas("BaixaDocumentoFatura");
  EXPECT_EQ(Lines(linhas.begin(), linhas.begin() + 7),
            (Lines{"DataTirselDW.BaixaDocumentoFatura:", "-FIdwRegFatura = F-2026-11;", "-Prepara: Parâmetros;",
                   "-Executa: Envio de requisição;", "-CNPJ = " + kCnpj + ";", "-Registro = " + kRegistro + ";",
                   "-IdwRegFatura = F-2026-11;"}));
  const auto pedido = Stub.Requests().at(1);
  EXPECT_EQ(pedido["group"], "TDataServerMethods.EventosRegistro");
  EXPECT_EQ(pedido["params"]["IDWREGFATURA"], "F-2026-11");

  Stub.Control({{"mode", "result-false"}, {"message", "Fatura não encontrada"}});
  EXPECT_FALSE(Modulo().ConsultaFaturasEmpresa(lista));
  EXPECT_FALSE(Modulo().BaixaDocumentoFatura("F-0", arquivo));
  // After the refusals, both outputs still hold the values from the successful calls.
  EXPECT_EQ(lista, faturas);
  EXPECT_EQ(arquivo, documento);
}

TEST(OnlyNumber, KeepsTheDigitsOfAText) {
  DadosDatabase dados;
  // ONLYNUMBER keeps ASCII digits only: the superscript two is dropped, giving 019, a text without
  // digits gives an empty string, and NULL stays NULL.
  EXPECT_EQ(dados.Query("SELECT ONLYNUMBER('+55 (11) 98765-4321'), ONLYNUMBER('sem número'), "
                        "COALESCE(ONLYNUMBER(NULL), 'nulo'), ONLYNUMBER('0a1b²9') FROM RDB$DATABASE"),
            (Rows{{"5511987654321", "", "nulo", "019"}}));
}

}  // namespace
