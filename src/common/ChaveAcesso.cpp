/*
 * Checks fiscal identifiers by length and by comparing each character against ASCII ranges
 * directly, so locale settings and non-ASCII bytes never pass.
 */
#include "common/ChaveAcesso.h"

#include <algorithm>

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }
bool LetraOuDigito(char c) { return Digito(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool ChaveAcessoValida(const std::string& chave) {
  return chave.size() == 44 && std::all_of(chave.begin(), chave.end(), Digito);
}

bool IdArquivoValido(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), LetraOuDigito);
}
