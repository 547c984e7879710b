/*
 * Builds telephone entries for people, normalising WhatsApp numbers to digits and formatting
 * function ordinals.
 */
#include "common/Telefone.h"

#include <cstdio>
#include <utility>

std::string FoneNumeroTratado(const std::string& numero, TFoneTipo tipo, const std::string& codPais,
                              const std::string& codDDD) {
  std::string digits;
  for (const char ch : numero)
    if (ch >= '0' && ch <= '9') digits += ch;
  // Any kind but WhatsApp, or 7 digits or fewer, comes back as bare digits; 9 or 12 digits pass
  // every step below unchanged.
  if (tipo != fontipWhatsapp || digits.size() <= 7) return digits;

  // Brazilian mobile numbers carry a leading 9 that the messaging service does not want.
  if (digits.size() == 8) digits = codPais + codDDD + digits;
  if (digits.size() == 10) digits = codPais + digits;
  // Example: "(11) 98765-4321" has 11 digits with digits[2] equal to '9', so with codPais "55" it
  // becomes "551187654321".
  if (digits.size() == 11 && digits[2] == '9') digits = codPais + digits.substr(0, 2) + digits.substr(3);
  if (digits.size() == 13 && digits[4] == '9') digits.erase(4, 1);
  return digits;
}

void TPesFonesAdd(TPesFones& fones, int idPesFone, int idPessoa, const std::string& codDDD,
                  const std::string& codPais, TFoneTipo tipo, const std::string& descricao,
                  const std::string& numero) {
  TPesFone fone;
  fone.IdPesFone = idPesFone;
  fone.IdPessoa = idPessoa;
  fone.NumeroOrigem = numero;
  // Numero is computed first, because NumeroMascara formats the normalised digits.
  fone.Numero = FoneNumeroTratado(numero, tipo, codPais, codDDD);
  fone.NumeroMascara = FoneNumeroMascara(fone.Numero, tipo);
  fone.Descricao = descricao;
  fones.push_back(std::move(fone));
}

std::string FoneNumeroMascara(const std::string& numero, TFoneTipo /*tipo*/) { return numero; }

std::string FoneFuncaoToString(TFoneFuncao funcao) {
  char buffer[8];
  // fonfunWhatsapp, ordinal 2, gives "002".
  std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(funcao));
  return buffer;
}
