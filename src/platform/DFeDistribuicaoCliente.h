#pragma once

#include <string>

#include "platform/DFeDistribuicao.h"

// One call of the national NFe distribution web service over HTTPS, with the company's
// certificate as the client certificate (from memory) and the server's certificate
// checked against the CA file.
struct TDFeDistribuicaoConexao {
  std::string Url;
  // PEM file of the CAs the server's chain must reach; empty: the system's store.
  std::string CaFile;
  // The certificate as PKCS#12 bytes and its password; borrowed for the call.
  const std::string* Pfx = nullptr;
  const std::string* Senha = nullptr;
  // Bounds the connection and each wait for the answer.
  long TimeoutMs = 10000;
};

struct TDFeDistribuicaoResultado {
  // The request left: it was valid and a certificate was given. False: nothing was sent.
  bool Feita = false;
  // An answer with a retDistDFeInt was read into Retorno.
  bool Respondida = false;
  // Why not made or not answered (transport, TLS, HTTP status, SOAP fault, unreadable).
  std::string Erro;
  TRetDistDFeInt Retorno;
};

TDFeDistribuicaoResultado DFeDistribuicaoConsulta(const TDFeDistribuicaoConexao& conexao,
                                                  const TDistDFeIntPedido& pedido);
