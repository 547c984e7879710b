#include "platform/PeerLimits.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "runtime/ConfigIni.h"

namespace {

struct PadraoDoPar {
  const char* Par;
  long PrazoSegundos;
  std::int64_t RespostaMaximaKB;
};

// A volume can take the best part of an hour up a slow line; the other peers answer
// within seconds. Answers: the largest a peer really sends (a DFe page holds at most 50
// documents; the central server's lists stay under a few MB), with room to spare.
constexpr PadraoDoPar kPadroesDosPares[] = {{"Nuvem", 3600, 1024},
                                            {"Central", 300, 8192},
                                            {"ApiWeb", 120, 4096},
                                            {"WhatsApp", 120, 1024},
                                            {"DFe", 300, 8192}};

// A positive whole number from Config.ini's LIMITES, or 0.
std::int64_t LimiteIni(const std::string& chave) {
  const std::string texto = ParametroIni("LIMITES", chave, "", false);
  std::int64_t valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return erro == std::errc() && fim == texto.data() + texto.size() && valor > 0 ? valor : 0;
}

}  // namespace

HttpLimits LimitesDoPar(const std::string& peer) {
  HttpLimits limites;
  for (const PadraoDoPar& padrao : kPadroesDosPares) {
    if (peer != padrao.Par) continue;
    limites.TotalTimeoutMs = padrao.PrazoSegundos * 1000;
    limites.MaxAnswerBytes = padrao.RespostaMaximaKB * 1024;
  }
  // Bounded so that neither can overflow: a day, a GiB.
  if (const std::int64_t segundos = LimiteIni(peer + "PrazoSegundos"); segundos > 0)
    limites.TotalTimeoutMs = static_cast<long>(std::min<std::int64_t>(segundos, 86400) * 1000);
  if (const std::int64_t kb = LimiteIni(peer + "RespostaMaximaKB"); kb > 0)
    limites.MaxAnswerBytes = std::min<std::int64_t>(kb, 1 << 20) * 1024;
  return limites;
}
