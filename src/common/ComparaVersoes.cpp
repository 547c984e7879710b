/*
 * Compares version strings numerically: dotted ones field by field, others by all their digits
 * joined. Each comparison strips leading zeros, then orders by length and then by text, so digit
 * runs of any length compare by value.
 */
#include "common/ComparaVersoes.h"

#include <cctype>
#include <vector>

#include "common/TextHelpers.h"

namespace {

// Two runs of digits by their value, whatever their length.
int ComparaNumeros(std::string a, std::string b) {
  a.erase(0, a.find_first_not_of('0') == std::string::npos ? a.size() : a.find_first_not_of('0'));
  b.erase(0, b.find_first_not_of('0') == std::string::npos ? b.size() : b.find_first_not_of('0'));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::vector<std::string> Campos(const std::string& versao) {
  std::vector<std::string> campos(1);
  for (const char c : versao) {
    if (c == '.')
      campos.emplace_back();
    else if (std::isdigit(static_cast<unsigned char>(c)))
      campos.back().push_back(c);
  }
  return campos;
}

}  // namespace

int ComparaVersoes(const std::string& a, const std::string& b) {
  if (a.find('.') == std::string::npos || b.find('.') == std::string::npos)
    return ComparaNumeros(SomenteDigitos(a), SomenteDigitos(b));
  const std::vector<std::string> ca = Campos(a);
  const std::vector<std::string> cb = Campos(b);
  for (std::size_t i = 0; i < ca.size() || i < cb.size(); ++i) {
    // A missing field compares as empty, that is 0, so "1.2" equals "1.2.0" and is older than
    // "1.2.1".
    const int campo = ComparaNumeros(i < ca.size() ? ca[i] : "", i < cb.size() ? cb[i] : "");
    if (campo != 0) return campo;
  }
  return 0;
}
