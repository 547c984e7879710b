#pragma once

#include <cstdint>
#include <string>

// The web API's reply object. Success codes are "006" and "008".
struct TConteudoResposta {
  std::string Codigo;
  std::string Mensagem;
  std::string Conteudo;
  std::int64_t IdwRequisicao = 0;
};

// The body read as the reply object; absent keys (or null) stay empty or 0. Raises
// std::exception with the reader's message for a body that is not a JSON object or a key
// of the wrong type.
TConteudoResposta LeConteudoResposta(const std::string& corpo);

// "006" or "008".
bool RespostaSucesso(const std::string& codigo);
