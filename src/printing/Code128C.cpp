/*
 * Turns a string of digits into the run widths of its Code 128 set C symbol. Each pair of digits
 * becomes one value from 0 to 99. Start C, those values, the check value and the stop are each
 * expanded through kPadroes into module widths, one width per pattern digit.
 */
#include "printing/Code128C.h"

#include <array>

namespace {

// Bar and space widths of the 107 symbol characters of Code 128 (ISO/IEC 15417), by
// value; 105 is start C, 106 the stop (with its final bar).
constexpr std::array<const char*, 107> kPadroes = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kStartC = 105;
constexpr int kStop = 106;

// Appends one width per character of the value's pattern. valor must lie in 0..106, since it
// indexes kPadroes unchecked.
void Acrescenta(std::vector<int>& larguras, int valor) {
  for (const char* c = kPadroes[static_cast<std::size_t>(valor)]; *c != '\0'; ++c) larguras.push_back(*c - '0');
}

}  // namespace

int Code128CCheck(const std::vector<int>& valores) {
  long soma = kStartC;
  // Each value is weighted by its 1-based position: for values 12 and 34 the sum is 105 + 12 + 68
  // = 185, and 185 % 103 gives 82.
  for (std::size_t i = 0; i < valores.size(); ++i) soma += static_cast<long>(valores[i]) * static_cast<long>(i + 1);
  return static_cast<int>(soma % 103);
}

std::vector<int> Code128C(const std::string& digits) {
  if (digits.empty() || digits.size() % 2 != 0) return {};
  std::vector<int> valores;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const char a = digits[i];
    const char b = digits[i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return {};
    valores.push_back((a - '0') * 10 + (b - '0'));
  }
  std::vector<int> larguras;
  // Start, each value and the check take 6 runs each, and the stop takes 7: for 22 pairs, (22 + 2)
  // * 6 + 7 = 151.
  larguras.reserve((valores.size() + 2) * 6 + 7);
  Acrescenta(larguras, kStartC);
  for (int valor : valores) Acrescenta(larguras, valor);
  Acrescenta(larguras, Code128CCheck(valores));
  Acrescenta(larguras, kStop);
  return larguras;
}
