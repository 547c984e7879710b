/*
 * Converts the update content to and from JSON. ConteudoAtualizacaoJson writes the three members
 * in a fixed order. LeConteudoAtualizacao parses a reply through ParseUntrustedJson and reads each
 * member through Texto, which accepts a string, a number or nothing.
 */
#include "commands/VerificaConteudoAtualizacao.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/UntrustedJson.h"

namespace {

std::string Texto(const nlohmann::json& objeto, const char* chave) {
  const auto it = objeto.find(chave);
  // A key that is absent or null reads as an empty string rather than failing.
  if (it == objeto.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // A number keeps its JSON text, so a version sent as 2000 reads "2000".
  if (it->is_number()) return it->dump();
  throw std::runtime_error(std::string(chave) + " não é um texto");
}

}  // namespace

std::string ConteudoAtualizacaoJson(const TConteudoAtualizacao& conteudo) {
  nlohmann::ordered_json objeto;
  objeto["Arquivo"] = conteudo.Arquivo;
  objeto["Versao"] = conteudo.Versao;
  objeto["URL"] = conteudo.URL;
  return objeto.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TConteudoAtualizacao LeConteudoAtualizacao(const std::string& texto) {
  // An empty or whitespace-only reply yields an empty content without ever reaching the parser.
  if (texto.find_first_not_of(" \t\r\n") == std::string::npos) return {};
  const nlohmann::json objeto = ParseUntrustedJson(texto);
  if (!objeto.is_object()) throw std::runtime_error("O conteudo da resposta não é um objeto JSON");
  return {Texto(objeto, "Arquivo"), Texto(objeto, "Versao"), Texto(objeto, "URL")};
}
