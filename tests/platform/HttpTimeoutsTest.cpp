#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/RestEventClient.h"
#include "support/CloudStub.h"

namespace {

using Relogio = std::chrono::steady_clock;

// A cloud part whose volume is base64Size bytes of Base64 text in the request body.
TRdwResposta EnviaParte(const CloudStub& stub, std::size_t base64Size, long readMs, long stallMs,
                        HttpLimits limites = {}) {
  TRestEventClient cliente;
  cliente.Limites = limites;
  cliente.Host = "127.0.0.1";
  cliente.Porta = stub.Port();
  cliente.Usuario = "Tirsel";
  cliente.Senha = "Quavix4816";
  cliente.RequestTimeoutMs = readMs;
  cliente.StallTimeoutMs = stallMs;
  // Part 1 of 2: the stub keeps it and does not try to join the chain.
  std::vector<TRdwParam> params{TRdwParam::DeTexto("CNPJ", "34.567.891/0001-84"), TRdwParam::DeTexto("Registro", ""),
                                TRdwParam::DeTexto("Nome", "xP.z01"), TRdwParam::DeInteiro("Parte", 1),
                                TRdwParam::DeInteiro("Total", 2)};
  for (const char* nome : {"BkpArquivo", "BkpEmail", "BkpExterno"}) params.push_back(TRdwParam::DeTexto(nome, ""));
  for (const char* nome : {"IdcBackup", "BkpId"}) params.push_back(TRdwParam::DeInteiro(nome, 0));
  params.push_back(TRdwParam::DeBase64("Arquivo", std::string(base64Size, 'Q')));
  params.push_back(TRdwParam::DeDataHora("BkpDataHora", 0));
  params.push_back(TRdwParam::Saida("Mensagem", TRdwParam::String));
  params.push_back(TRdwParam::Saida("Result", TRdwParam::Boolean));
  return cliente.SendEvent("TDataServerMethods.EventosBackup", "EnviaBackupNuvemParticionado", params);
}

double SegundosDesde(Relogio::time_point inicio) {
  return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// The read time-out is the wait for the answer, not a bound on the transfer: a body that
// takes three times as long to go up as the client waits for an answer gets through.
TEST(HttpTimeouts, ABodySlowerThanTheReadTimeOutIsDeliveredAndAnswered) {
  CloudStub stub;
  ASSERT_TRUE(stub.Running());
  stub.ReadSlowly(1'000'000);

  const auto inicio = Relogio::now();
  TRdwResposta resposta = EnviaParte(stub, 3'000'000, /*readMs=*/1000, /*stallMs=*/1500);
  const double segundos = SegundosDesde(inicio);

  EXPECT_TRUE(resposta.Enviado);
  EXPECT_EQ(resposta.Erro, "");
  EXPECT_EQ(resposta.Saidas["RESULT"], "true");
  // The stub took the whole volume (3,000,000 Base64 characters are 2,250,000 bytes), and
  // did so slowly enough that the transfer outlasted the read time-out.
  ASSERT_EQ(stub.Requests().size(), 1u);
  EXPECT_NE(stub.Requests()[0].find("\"size\": 2250000"), std::string::npos) << stub.Requests()[0];
  EXPECT_GT(segundos, 2.0);
  EXPECT_LT(segundos, 20.0);
}

// Peers that go quiet end the call with a text saying what happened, after about the
// matching time-out; the read time-out is shorter than the stall time-out, so a stalled
// send taken for an answer wait would show the wrong text.
TEST(HttpTimeouts, AQuietPeerEndsTheCallWithTheReason) {
  CloudStub stub;
  ASSERT_TRUE(stub.Running());
  struct Caso {
    const char* modo;
    std::size_t tamanho;
    const char* erro;
  };
  // The stalled body is larger than what the sockets' buffers hold on loopback.
  const Caso casos[] = {{"stall", 16'000'000, "Envio parado sem progresso por 1,5 s"},
                        {"silent", 100'000, "Sem resposta do servidor em 1 s após o envio"},
                        {"cut-answer", 100'000, "Resposta do servidor parada por 1 s"}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.modo);
    stub.Fail(caso.modo);
    const auto inicio = Relogio::now();
    const TRdwResposta resposta = EnviaParte(stub, caso.tamanho, /*readMs=*/1000, /*stallMs=*/1500);
    EXPECT_FALSE(resposta.Enviado);
    EXPECT_EQ(resposta.Erro, caso.erro);
    EXPECT_LT(SegundosDesde(inicio), 20.0);
  }
  // The silent peer had read the whole body: its wait began after the send, not before.
  const std::vector<std::string> pedidos = stub.Requests();
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_NE(pedidos[1].find("\"size\": 75000"), std::string::npos) << pedidos[1];
}

// A peer that keeps the answer coming, slowly or without end, is cut at the request's
// bounds with the reason, and nothing of its answer is kept.
TEST(HttpTimeouts, AnAnswerPastItsTimeOrSizeEndsTheCallWithTheReason) {
  CloudStub stub;
  ASSERT_TRUE(stub.Running());
  struct Caso {
    const char* modo;
    HttpLimits limites;
    const char* erro;
  };
  const Caso casos[] = {{"trickle", {3000, 4 << 20}, "Prazo total de 3 s esgotado"},
                        {"huge", {60000, 1 << 20}, "Resposta do servidor maior que 1024 KB"}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.modo);
    stub.Fail(caso.modo);
    const auto inicio = Relogio::now();
    const TRdwResposta resposta = EnviaParte(stub, 1000, /*readMs=*/1000, /*stallMs=*/1500, caso.limites);
    EXPECT_FALSE(resposta.Enviado);
    EXPECT_EQ(resposta.Erro, caso.erro);
    EXPECT_TRUE(resposta.Saidas.empty());
    EXPECT_LT(SegundosDesde(inicio), 20.0);
  }
}

}  // namespace
