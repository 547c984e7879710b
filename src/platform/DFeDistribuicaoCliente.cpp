/*
 * Validates the request, builds the SOAP 1.2 envelope, posts it over HTTPS with the PFX as client
 * certificate and reads the answer into Retorno. Feita marks that HttpSend was reached, and
 * Respondida that a 200 answer held a readable retDistDFeInt; in every other case Erro says why.
 */
#include "platform/DFeDistribuicaoCliente.h"

#include "platform/HttpClient.h"
#include "platform/PeerLimits.h"

TDFeDistribuicaoResultado DFeDistribuicaoConsulta(const TDFeDistribuicaoConexao& conexao,
                                                  const TDistDFeIntPedido& pedido) {
  TDFeDistribuicaoResultado resultado;
  resultado.Erro = PedidoDistDFeInvalido(pedido);
  if (!resultado.Erro.empty()) return resultado;
  if (!conexao.Pfx || conexao.Pfx->empty()) {
    resultado.Erro = "certificado digital não configurado";
    return resultado;
  }
  const std::string envelope = EnvelopeDistDFeInt(pedido);
  HttpRequest request;
  request.Method = "POST";
  request.Url = conexao.Url;
  request.Headers = {std::string("Content-Type: ").append(ContentTypeDistDFeInt())};
  request.Body = &envelope;
  request.ConnectTimeoutMs = conexao.TimeoutMs;
  request.ReadTimeoutMs = conexao.TimeoutMs;
  request.StallTimeoutMs = conexao.TimeoutMs;
  request.Limits = LimitesDoPar("DFe");
  request.CaFile = conexao.CaFile;
  request.ClientPfx = conexao.Pfx;
  request.ClientPfxPassword = conexao.Senha;
  resultado.Feita = true;
  const HttpResponse response = HttpSend(request);
  if (!response.Received) {
    resultado.Erro = response.Error;
    return resultado;
  }
  // A SOAP fault comes with a 500; its text says more than the status.
  std::string erro;
  // The body is read whatever the status, so that a fault's reason reaches Erro: a 500 with a
  // fault gives "HTTP 500 <reason>: <fault>". A readable answer under another status still counts
  // as a failure.
  if (LeRetDistDFeInt(response.Body, resultado.Retorno, erro) && response.Status == 200) {
    resultado.Respondida = true;
    return resultado;
  }
  resultado.Erro = std::string("HTTP ").append(std::to_string(response.Status));
  if (!response.Reason.empty()) resultado.Erro.append(" ").append(response.Reason);
  if (!erro.empty()) resultado.Erro.append(": ").append(erro);
  return resultado;
}
