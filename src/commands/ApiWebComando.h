#pragma once

#include <string>

// The commands of the maker's web API, sent by name in the envelope's "Comando". Kept in
// a namespace of their own: the task model has a TComando too.
namespace ApiWeb {

enum TComando {
  cmdAtualizaSistema,  // content: Arquivo, Versao, URL
  cmdWhatsappSuporte,  // content: Fone, Texto
  cmdRecebeWebHook,
};

// "cmdAtualizaSistema", "cmdWhatsappSuporte", "cmdRecebeWebHook"; empty text out of range.
std::string ComandoToString(TComando comando);

}  // namespace ApiWeb
