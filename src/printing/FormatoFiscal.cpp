/*
 * Turns the invoice XML's raw texts into the Brazilian forms the printouts show. FormataDecimal
 * parses a dot-decimal number and rewrites it with dot thousands and a decimal comma. The masks
 * punctuate CNPJ, CPF and CEP only when the digit count matches, and the date helpers cut fields
 * out of an ISO 8601 moment by position. Two tables name payment and freight codes. The masks and
 * date helpers return text of the wrong shape unchanged.
 */
#include "printing/FormatoFiscal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

bool Digitos(const std::string& texto) {
  if (texto.empty()) return false;
  for (char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Applies a mask where '#' takes the next digit.
std::string Mascara(const std::string& digitos, const char* mascara) {
  std::string saida;
  std::size_t i = 0;
  // One digit per '#', unchecked, so callers pass exactly as many digits as the mask has '#': 14
  // for a CNPJ, 11 for a CPF, 8 for a CEP.
  for (const char* m = mascara; *m != '\0'; ++m) saida += *m == '#' ? digitos[i++] : *m;
  return saida;
}

}  // namespace

std::string FormataDecimal(const std::string& valor, int casas) {
  casas = std::clamp(casas, 0, kCasasMaximas);
  double numero = 0.0;
  const char* inicio = valor.data();
  const char* fim = valor.data() + valor.size();
  // from_chars rejects a leading '+', so it is skipped. It reads the longest numeric prefix, so
  // "12abc" gives 12; no number at all, an infinity or a NaN prints as zero.
  if (inicio != fim && *inicio == '+') ++inicio;
  if (std::from_chars(inicio, fim, numero).ec != std::errc{} || !std::isfinite(numero)) numero = 0.0;
  // Room for the largest double written out: its 309 digits, sign, point and decimals.
  char buffer[std::numeric_limits<double>::max_exponent10 + 4 + kCasasMaximas];
  const auto escrito = std::to_chars(buffer, buffer + sizeof buffer, numero, std::chars_format::fixed, casas);
  if (escrito.ec != std::errc{}) throw std::range_error("Valor não formatável: " + valor);
  std::string texto(buffer, escrito.ptr);
  const bool negativo = !texto.empty() && texto[0] == '-';
  if (negativo) texto.erase(0, 1);
  const std::size_t ponto = texto.find('.');
  std::string inteiro = texto.substr(0, ponto);
  const std::string fracao = ponto == std::string::npos ? std::string() : texto.substr(ponto + 1);
  std::string agrupado;
  // A dot goes before each digit that has a multiple of three digits after it: "1234567" becomes
  // "1.234.567". With casas 2, "1234.5" is written "1234.50" and ends as "1.234,50"; the sign was
  // set aside so only digits are counted.
  for (std::size_t i = 0; i < inteiro.size(); ++i) {
    if (i > 0 && (inteiro.size() - i) % 3 == 0) agrupado += '.';
    agrupado += inteiro[i];
  }
  std::string saida = negativo ? "-" : "";
  saida += agrupado;
  if (!fracao.empty()) saida.append(",").append(fracao);
  return saida;
}

std::string FormataDocumento(const std::string& digitos) {
  if (!Digitos(digitos)) return digitos;
  if (digitos.size() == 14) return Mascara(digitos, "##.###.###/####-##");
  if (digitos.size() == 11) return Mascara(digitos, "###.###.###-##");
  return digitos;
}

std::string FormataCEP(const std::string& cep) {
  return Digitos(cep) && cep.size() == 8 ? Mascara(cep, "#####-###") : cep;
}

std::string FormataChave(const std::string& chave) {
  std::string saida;
  for (std::size_t i = 0; i < chave.size(); ++i) {
    // A space goes before every fourth character: 44 digits give eleven groups, and any other
    // length is grouped the same way.
    if (i > 0 && i % 4 == 0) saida += ' ';
    saida += chave[i];
  }
  return saida;
}

std::string FormataData(const std::string& momento) {
  // Only the two dashes are checked; day, month and year are then swapped by position.
  if (momento.size() < 10 || momento[4] != '-' || momento[7] != '-') return momento;
  return momento.substr(8, 2) + "/" + momento.substr(5, 2) + "/" + momento.substr(0, 4);
}

std::string FormataHora(const std::string& momento) {
  // Needs the 'T' and a full hh:mm:ss; a bare date gives empty, so FormataDataHora prints the date
  // alone.
  if (momento.size() < 19 || momento[10] != 'T') return {};
  return momento.substr(11, 8);
}

std::string FormataDataHora(const std::string& momento) {
  const std::string hora = FormataHora(momento);
  return hora.empty() ? FormataData(momento) : FormataData(momento) + " " + hora;
}

std::string FormaPagamento(const std::string& tPag) {
  struct Forma {
    const char* Codigo;
    const char* Nome;
  };
  static constexpr Forma kFormas[] = {
      {"01", "Dinheiro"},          {"02", "Cheque"},
      {"03", "Cartão de Crédito"}, {"04", "Cartão de Débito"},
      {"05", "Crédito Loja"},      {"10", "Vale Alimentação"},
      {"11", "Vale Refeição"},     {"12", "Vale Presente"},
      {"13", "Vale Combustível"},  {"15", "Boleto Bancário"},
      {"16", "Depósito Bancário"}, {"17", "PIX"},
      {"18", "Transferência bancária, Carteira Digital"},
      {"19", "Programa de fidelidade, Cashback, Crédito Virtual"},
      {"90", "Sem pagamento"},     {"99", "Outros"},
  };
  for (const Forma& forma : kFormas) {
    // Exact match; an unknown "14" gives "Outros (14)", an empty code "Outros ()".
    if (tPag == forma.Codigo) return forma.Nome;
  }
  return "Outros (" + tPag + ")";
}

std::string ModalidadeFrete(const std::string& modFrete) {
  static constexpr const char* kModalidades[] = {
      "0 - Por conta do Remetente",         "1 - Por conta do Destinatário", "2 - Por conta de Terceiros",
      "3 - Próprio por conta do Remetente", "4 - Próprio por conta do Destinatário",
  };
  // The digit indexes the table ("3" gives its fourth entry); "9" has its own text, and anything
  // else, empty included, is returned as it stands.
  if (modFrete.size() == 1 && modFrete[0] >= '0' && modFrete[0] <= '4') return kModalidades[modFrete[0] - '0'];
  if (modFrete == "9") return "9 - Sem Transporte";
  return modFrete;
}

std::string LinhaEndereco(const std::string& logradouro, const std::string& numero, const std::string& complemento) {
  std::string linha = logradouro;
  // Separators only for present parts: ("Rua A", "10", "") gives "Rua A, 10".
  if (!numero.empty()) linha.append(", ").append(numero);
  if (!complemento.empty()) linha.append(" - ").append(complemento);
  return linha;
}
