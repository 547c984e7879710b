/*
 * Builds a WhatsGW request body by hand, escaping each name and value. An empty list gives "{
 * }".
 */
#include "commands/WhatsGwCorpo.h"

#include "common/TextHelpers.h"

std::string WhatsGwCorpo(const TWhatsGwMembros& membros) {
  std::string corpo = "{  ";
  bool primeiro = true;
  for (const auto& [nome, valor] : membros) {
    if (!primeiro) corpo.append(",   ");
    primeiro = false;
    corpo.append("\"").append(JsonEscapado(nome)).append("\":\"").append(JsonEscapado(valor)).append("\"");
  }
  corpo.append(" }");
  return corpo;
}
