/*
 * Maps each web API command to the name the envelope sends; any value outside the enum yields
 * empty text.
 */
#include "commands/ApiWebComando.h"

namespace ApiWeb {

std::string ComandoToString(TComando comando) {
  switch (comando) {
    case cmdAtualizaSistema: return "cmdAtualizaSistema";
    case cmdWhatsappSuporte: return "cmdWhatsappSuporte";
    case cmdRecebeWebHook: return "cmdRecebeWebHook";
  }
  return {};
}

}  // namespace ApiWeb
