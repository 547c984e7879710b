/*
 * Reads the web API's reply body into the reply object through the untrusted-JSON parser, and
 * tells success codes apart from the rest.
 */
#include "commands/ApiWebResposta.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/UntrustedJson.h"

namespace {

// An absent or null key gives empty text, while a value that is not a string makes the json get
// raise.
std::string Texto(const nlohmann::json& objeto, const char* chave) {
  const auto it = objeto.find(chave);
  return it == objeto.end() || it->is_null() ? std::string() : it->get<std::string>();
}

}  // namespace

TConteudoResposta LeConteudoResposta(const std::string& corpo) {
  const nlohmann::json objeto = ParseUntrustedJson(corpo);
  if (!objeto.is_object()) throw std::runtime_error("A resposta não é um objeto JSON");
  TConteudoResposta resposta;
  resposta.Codigo = Texto(objeto, "Codigo");
  resposta.Mensagem = Texto(objeto, "Mensagem");
  resposta.Conteudo = Texto(objeto, "Conteudo");
  const auto idw = objeto.find("IdwRequisicao");
  if (idw != objeto.end() && !idw->is_null()) {
    // When InteiroJson yields nothing, the call raises instead of leaving the identifier at 0.
    const std::optional<std::int64_t> numero = InteiroJson(*idw);
    if (!numero) throw std::runtime_error("IdwRequisicao não é um número inteiro de 64 bits");
    resposta.IdwRequisicao = *numero;
  }
  return resposta;
}

bool RespostaSucesso(const std::string& codigo) { return codigo == "006" || codigo == "008"; }
