/*
 * Reads the gateway's answer envelope and decides whether it confirms a request. The result is
 * compared after ASCII upper-casing, so "fail", "Fail" and "FAIL" all count as failure.
 */
#include "commands/WhatsGwResposta.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/UntrustedJson.h"

TWhatsGwResposta LeWhatsGwResposta(const std::string& resposta) {
  const nlohmann::json objeto = ParseUntrustedJson(resposta, /*allowExceptions=*/false);
  if (!objeto.is_object()) throw std::runtime_error("A resposta do WhatsGW não é um objeto JSON");
  // Only "result" is required; every other member besides "result_message" is ignored.
  const auto result = objeto.find("result");
  if (result == objeto.end() || !result->is_string())
    throw std::runtime_error("A resposta do WhatsGW não traz o texto \"result\"");
  TWhatsGwResposta lida;
  lida.Result = result->get<std::string>();
  // A "result_message" that is absent or not a string leaves ResultMessage empty instead of
  // failing the read.
  if (const auto mensagem = objeto.find("result_message"); mensagem != objeto.end() && mensagem->is_string())
    lida.ResultMessage = mensagem->get<std::string>();
  return lida;
}

std::string WhatsGwMaiusculas(const std::string& texto) {
  std::string maiusculo = texto;
  std::transform(maiusculo.begin(), maiusculo.end(), maiusculo.begin(), [](unsigned char c) {
    // Only the bytes a to z change, so the bytes of multi-byte UTF-8 sequences, all at or above
    // 0x80, pass through untouched.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
  });
  return maiusculo;
}

// Anything but fail counts as confirmed, an empty result included.
bool WhatsGwResultadoConfirmado(const std::string& result) { return WhatsGwMaiusculas(result) != "FAIL"; }
