#pragma once

#include <cstdint>
#include <string>

#include "commands/ApiWebComando.h"
#include "commands/ApiWebResposta.h"

// One exchange with the maker's web API: what the envelope carries, and what came back.
struct TApiWeb {
  std::string Versao;  // the running executable's version digits
  std::string Token;   // the company's identifier at the web service
  std::string CNPJ;    // digits of the company's tax number
  std::string URL;     // the API's base address, ending in "/"
  std::string Funcao;  // path after the base address; empty for the commands
  ApiWeb::TComando Comando = ApiWeb::cmdAtualizaSistema;
  std::string Conteudo;  // the caller's enciphered content
  std::int64_t IdwRequisicao = 0;  // the server's identifier of the request, from the reply
  std::string Resposta;            // the reply body
  TConteudoResposta Retorno;       // the reply body read as the reply object
};

// The envelope as one line, with every blank of its fixed pieces and a blank after the
// closing brace, IdcRequisicao and IdwRequisicao 0. Values are JSON-escaped (quote,
// backslash, control characters); other text, UTF-8 included, goes in as it is.
std::string EnvelopeTexto(const TApiWeb& apiWeb);

// The envelope text with the token's value shown as "****", for the log.
std::string EnvelopeMascarado(const std::string& envelope, const std::string& token);

// The text with its first "\"IdcRequisicao\": 0" carrying the identifier instead.
std::string EnvelopeComIdentificador(const std::string& envelope, std::int64_t idcRequisicao);
