/*
 * Turns the update-limit parameters into byte and entry counts. Zero, negative or missing values
 * are replaced by defaults, and MiB counts are capped so that converting them to bytes cannot
 * overflow.
 */
#include "commands/AtualizacaoLimites.h"

#include <algorithm>
#include <string>

#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

constexpr std::int64_t TamanhoMaximoPadraoMB = 512;
constexpr std::int64_t ExtracaoMaximaPadraoMB = 2048;
constexpr std::int64_t EntradasMaximasPadrao = 10000;
// A count of MiB that still fits in bytes.
constexpr std::int64_t MaiorContagemMB = INT64_MAX >> 20;

std::int64_t ParametroPositivo(TDataSession& sessao, const std::string& nome, std::int64_t padrao) {
  const std::int64_t valor = sessao.Parametros().Parametro(nome, TValue(padrao)).AsInt64();
  return valor > 0 ? valor : padrao;
}

std::int64_t MegabytesParametro(TDataSession& sessao, const std::string& nome, std::int64_t padrao) {
  // Capping before multiplying keeps the product within int64: the cap INT64_MAX >> 20 times
  // 1048576 stays below INT64_MAX, while a larger count would wrap.
  return std::min(ParametroPositivo(sessao, nome, padrao), MaiorContagemMB) * 1024 * 1024;
}

}  // namespace

std::int64_t AtualizacaoTamanhoMaximo(TDataSession& sessao) {
  return MegabytesParametro(sessao, "AtualizacaoTamanhoMaximoMB", TamanhoMaximoPadraoMB);
}

ZipRegras AtualizacaoRegrasExtracao(TDataSession& sessao) {
  ZipRegras regras;
  // The result is always positive, so the cast to unsigned keeps its value; 2048 MiB gives
  // 2147483648 bytes.
  regras.LimiteBytes = static_cast<std::uint64_t>(MegabytesParametro(sessao, "AtualizacaoExtracaoMaximaMB", ExtracaoMaximaPadraoMB));
  regras.LimiteEntradas = static_cast<std::uint64_t>(ParametroPositivo(sessao, "AtualizacaoEntradasMaximas", EntradasMaximasPadrao));
  return regras;
}
