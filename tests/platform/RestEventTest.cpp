/*
 * Tests TRestEventClient, which sends a named server event as a multipart/form-data request and
 * reads the JSON envelope that comes back. CorpoRequisicao builds the body: each parameter becomes
 * one part carrying a small JSON object with its direction, encoding, value type and value.
 * LeResposta reads an answer into TRdwResposta, with outputs in Saidas keyed by upper-case name
 * and any failure in Erro. SendEvent joins the two over HTTP and is checked against CloudStub,
 * whose Fail modes switch it to erroneous answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "platform/RestEventClient.h"
#include "support/CloudStub.h"

namespace {

// One part under boundary B: the disposition line naming it, fixed UTF-8 text headers, a blank
// line, then the value and CRLF.
std::string Parte(const std::string& nome, const std::string& valor) {
  return "--B\r\nContent-Disposition: form-data; name=\"" + nome +
         "\"\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + valor + "\r\n";
}

// The request of the framework's own worked example, part by part.
TEST(RestEventClient, TheRequestBodyIsTheFrameworksLayoutByteForByte) {
  // One parameter of each kind: text, integer, date-time, base64 blob, and a string and a boolean
  // output.
  std::vector<TRdwParam> params{TRdwParam::DeTexto("CNPJ", "12345678000199"),
                                TRdwParam::DeInteiro("Parte", 3),
                                TRdwParam::DeDataHora("BkpDataHora", EncodeDateTime(2024, 5, 10, 14, 30, 0, 0)),
                                TRdwParam::DeBase64("Arquivo", "UEsDBBQAAAA="),
                                TRdwParam::Saida("Mensagem", TRdwParam::String),
                                TRdwParam::Saida("Result", TRdwParam::Boolean)};

  // "B" is the boundary, and Milissegundos1899 picks the unit date-times are written in.
  const std::string corpo = TRestEventClient::CorpoRequisicao("TDataServerMethods.EventosBackup", params, "B",
                                                              TRdwDataHora::Milissegundos1899);

  // The event name goes first as a toObject part, then four fixed flags, then the parameters in
  // the order given, each named in upper case both in the part and in its JSON key. Text is sent
  // encoded, the blob's base64 goes through unchanged, integers and date-times go with Encoded
  // false, and outputs carry null.
  EXPECT_EQ(corpo,
            Parte("dwservereventname",
                  R"({"ObjectType":"toObject", "Direction":"odINOUT", "Encoded":"true", "ValueType":"ovString", "dwservereventname":"VERhdGFTZXJ2ZXJNZXRob2RzLkV2ZW50b3NCYWNrdXA="})") +
                Parte("datacompression", "false") + Parte("dwassyncexec", "false") +
                Parte("dwencodestrings", "true") + Parte("binaryrequest", "false") +
                Parte("CNPJ", R"({"ObjectType":"toParam", "Direction":"odIN", "Encoded":"true", "ValueType":"ovString", "CNPJ":"MTIzNDU2NzgwMDAxOTk="})") +
                Parte("PARTE", R"({"ObjectType":"toParam", "Direction":"odIN", "Encoded":"false", "ValueType":"ovInteger", "PARTE":3})") +
                Parte("BKPDATAHORA", R"({"ObjectType":"toParam", "Direction":"odIN", "Encoded":"false", "ValueType":"ovDateTime", "BKPDATAHORA":"3924513000000"})") +
                Parte("ARQUIVO", R"({"ObjectType":"toParam", "Direction":"odIN", "Encoded":"true", "ValueType":"ovBlob", "ARQUIVO":"UEsDBBQAAAA="})") +
                Parte("MENSAGEM", R"({"ObjectType":"toParam", "Direction":"odOUT", "Encoded":"true", "ValueType":"ovString", "MENSAGEM":null})") +
                Parte("RESULT", R"({"ObjectType":"toParam", "Direction":"odOUT", "Encoded":"false", "ValueType":"ovBoolean", "RESULT":null})") +
                "--B--\r\n");
  // The blob's text went into the body and is not held twice.
  EXPECT_TRUE(params[3].Texto.empty());
}

TEST(RestEventClient, DateTimesFollowTheServersFrameworkRelease) {
  const TDateTime momento = EncodeDateTime(2024, 5, 10, 14, 30, 0, 0);
  // The same moment in each unit. Seconds since 1899 are the milliseconds divided by 1000
  // (3924513000000 becomes 3924513000). Segundos1969 runs exactly 86400 ahead of SegundosUnix
  // (1715437800 against 1715351400).
  const std::pair<TRdwDataHora, const char*> casos[] = {{TRdwDataHora::Milissegundos1899, "3924513000000"},
                                                        {TRdwDataHora::Segundos1899, "3924513000"},
                                                        {TRdwDataHora::Segundos1969, "1715437800"},
                                                        {TRdwDataHora::SegundosUnix, "1715351400"}};
  for (const auto& [unidade, esperado] : casos) EXPECT_EQ(RdwDataHora(momento, unidade), esperado);
}

TEST(RestEventClient, AnswersAreReadFromTheEnvelope) {
  struct Caso {
    const char* corpo;
    std::string erro;
    std::string mensagem;
    std::string resultado;
  };
  // Three envelopes: a success with an encoded message and a true result, an empty message with a
  // false result, and a failure whose RESULT entry says NOK.
  const Caso casos[] = {
      {R"({"PARAMS":[{"ObjectType":"toParam", "Direction":"odOUT", "Encoded":"true", "ValueType":"ovString", "MENSAGEM":"UGFydGUgMyByZWNlYmlkYSBjb20gc3VjZXNzbw=="}, {"ObjectType":"toParam", "Direction":"odOUT", "Encoded":"false", "ValueType":"ovBoolean", "RESULT":true}], "RESULT":[{"MESSAGE":"OK",  "RESULT":"OK"}]})",
       "", "Parte 3 recebida com sucesso", "true"},
      {R"({"PARAMS":[{"ObjectType":"toParam", "Direction":"odOUT", "Encoded":"true", "ValueType":"ovString", "MENSAGEM":""}, {"ObjectType":"toParam", "Direction":"odOUT", "Encoded":"false", "ValueType":"ovBoolean", "RESULT":false}], "RESULT":[{"MESSAGE":"OK",  "RESULT":"OK"}]})",
       "", "", "false"},
      {R"({"PARAMS":[null], "RESULT":[{"MESSAGE":"NOK", "RESULT":"Invalid welcomemessage..."}]})",
       R"({"MESSAGE":"NOK", "RESULT":"Invalid welcomemessage..."})", "", ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.corpo);
    TRdwResposta resposta;
    TRestEventClient::LeResposta(caso.corpo, resposta);
    // On a NOK envelope Erro holds that RESULT entry as JSON text, and both outputs read empty.
    EXPECT_EQ(resposta.Erro, caso.erro);
    // Outputs come back as text: an encoded string decoded, a boolean as "true" or "false".
    EXPECT_EQ(resposta.Saidas["MENSAGEM"], caso.mensagem);
    EXPECT_EQ(resposta.Saidas["RESULT"], caso.resultado);
  }
}

// Against the stand-in server: its strict reading accepts the request, and each kind of
// error reaches the caller as text.
TEST(RestEventClient, TheServersAnswersAndErrorsReachTheCaller) {
  CloudStub stub;
  // If the local stub server could not start, nothing below can run, so the test stops here.
  ASSERT_TRUE(stub.Running());
  // Each call builds a fresh client on the stub's port with the password given and sends the same
  // backup-part parameters. Only the password and the stub's mode vary.
  const auto chamada = [&](const std::string& senha) {
    TRestEventClient cliente;
    cliente.Host = "127.0.0.1";
    cliente.Porta = stub.Port();
    cliente.Usuario = "Tirsel";
    cliente.Senha = senha;
    std::vector<TRdwParam> params{TRdwParam::DeTexto("CNPJ", "34.567.891/0001-84"), TRdwParam::DeTexto("Registro", ""),
                                  TRdwParam::DeTexto("Nome", "xP.zip")};
    for (const char* nome : {"BkpArquivo", "BkpEmail", "BkpExterno"}) params.push_back(TRdwParam::DeTexto(nome, ""));
    for (const char* nome : {"Parte", "Total", "IdcBackup", "BkpId"}) params.push_back(TRdwParam::DeInteiro(nome, 0));
    params.push_back(TRdwParam::DeBase64("Arquivo", "UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA=="));
    params.push_back(TRdwParam::DeDataHora("BkpDataHora", 0));
    params.push_back(TRdwParam::Saida("Mensagem", TRdwParam::String));
    params.push_back(TRdwParam::Saida("Result", TRdwParam::Boolean));
    return cliente.SendEvent("TDataServerMethods.EventosBackup", "EnviaBackupNuvemParticionado", params);
  };

  TRdwResposta ok = chamada("Quavix4816");
  // Enviado is true once a request went out and an answer came back.
  EXPECT_TRUE(ok.Enviado);
  EXPECT_EQ(ok.Erro, "");
  EXPECT_EQ(ok.Saidas["RESULT"], "true");
  EXPECT_EQ(ok.Saidas["MENSAGEM"], "Parte 0 recebida com sucesso");
  // The first request the stub recorded must contain the text "expect": null.
  EXPECT_NE(stub.Requests().at(0).find("\"expect\": null"), std::string::npos) << stub.Requests().at(0);

  struct Caso {
    const char* modo;
    const char* senha;
    const char* erro;
  };
  // A wrong password gives the HTTP status line as the error. Both 500 modes give the server's own
  // message, however the stub carries it.
  for (const Caso& caso : {Caso{"ok", "errada", "HTTP/1.1 401 Unauthorized"},
                           Caso{"error500", "Quavix4816", "Falha ao gravar a parte 0: disco cheio"},
                           Caso{"reason500", "Quavix4816", "Falha ao gravar a parte 0: disco cheio"}}) {
    SCOPED_TRACE(caso.modo);
    stub.Fail(caso.modo);
    const TRdwResposta resposta = chamada(caso.senha);
    // Even with an error the request was sent, so Enviado stays true.
    EXPECT_TRUE(resposta.Enviado);
    EXPECT_EQ(resposta.Erro, caso.erro);
  }

  // A false result is an answer, not a failure: Erro stays empty.
  stub.Fail("result-false");
  TRdwResposta recusada = chamada("Quavix4816");
  EXPECT_EQ(recusada.Erro, "");
  EXPECT_EQ(recusada.Saidas["RESULT"], "false");

  // Nesting deep enough to overflow the stack of a recursive reader is refused as it is read.
  stub.Fail("deep");
  const TRdwResposta funda = chamada("Quavix4816");
  EXPECT_TRUE(funda.Enviado);
  // The error starts with the fixed prefix and then the start of the answer, cut so it stays under
  // 300 characters.
  EXPECT_EQ(funda.Erro.rfind("Resposta inválida do servidor: {\"PARAMS\":[{", 0), 0u) << funda.Erro.substr(0, 300);
  EXPECT_LT(funda.Erro.size(), 300u);
  // Nothing is kept from an answer that was refused.
  EXPECT_TRUE(funda.Saidas.empty());

  stub.Stop();
  // With the stub stopped the connection fails, so Enviado is false and Erro is not empty.
  const TRdwResposta fora = chamada("Quavix4816");
  EXPECT_FALSE(fora.Enviado);
  EXPECT_FALSE(fora.Erro.empty());
}

}  // namespace
