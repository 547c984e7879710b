// Every reader of a JSON answer from a peer: the web API's reply, the WhatsGW gateway's
// answer, the update check's content, the central server's phone list and the REST
// events' out-parameters. Each may refuse the input with std::exception; nothing else.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "commands/ApiWebResposta.h"
#include "commands/FonesJson.h"
#include "commands/VerificaConteudoAtualizacao.h"
#include "commands/WhatsGwResposta.h"
#include "platform/RestEventClient.h"

namespace {

template <class Reader>
void Refusable(Reader read) {
  try {
    read();
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Refusable([&] { LeConteudoResposta(text); });
  Refusable([&] { LeWhatsGwResposta(text); });
  Refusable([&] { LeConteudoAtualizacao(text); });
  Refusable([&] {
    for (const auto& elemento : ListaFonesRetorno(text)) Refusable([&] { LeFoneRetorno(elemento); });
  });
  Refusable([&] {
    TRdwResposta resposta;
    TRestEventClient::LeResposta(text, resposta);
  });
  return 0;
}
