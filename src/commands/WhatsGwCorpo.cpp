#include "commands/WhatsGwCorpo.h"

#include <cstdio>

std::string JsonTextoEscapado(const std::string& texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (const char c : texto) {
    switch (c) {
      case '"': saida.append("\\\""); break;
      case '\\': saida.append("\\\\"); break;
      case '\b': saida.append("\\b"); break;
      case '\f': saida.append("\\f"); break;
      case '\n': saida.append("\\n"); break;
      case '\r': saida.append("\\r"); break;
      case '\t': saida.append("\\t"); break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char codigo[8];
          std::snprintf(codigo, sizeof codigo, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          saida.append(codigo);
        } else {
          saida.push_back(c);
        }
    }
  }
  return saida;
}

std::string WhatsGwCorpo(const TWhatsGwMembros& membros) {
  std::string corpo = "{  ";
  bool primeiro = true;
  for (const auto& [nome, valor] : membros) {
    if (!primeiro) corpo.append(",   ");
    primeiro = false;
    corpo.append("\"").append(JsonTextoEscapado(nome)).append("\":\"").append(JsonTextoEscapado(valor)).append("\"");
  }
  corpo.append(" }");
  return corpo;
}
