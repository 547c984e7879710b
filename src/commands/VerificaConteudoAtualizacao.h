#pragma once

#include <string>

// The content of the web API's update command (cmdAtualizaSistema): which file, which
// version and where to fetch it. The question carries the file and this computer's
// version; the answer the version on offer and its address.
struct TConteudoAtualizacao {
  std::string Arquivo;
  std::string Versao;
  std::string URL;
};

// {"Arquivo": ..., "Versao": ..., "URL": ...} in that order; text that is not valid UTF-8
// has its bad bytes replaced, never raised.
std::string ConteudoAtualizacaoJson(const TConteudoAtualizacao& conteudo);

// The content read from a reply's Conteudo (plain JSON). A blank text is an empty
// content; absent or null keys stay empty, and a number is taken as its text (a version
// sent as 2000). Raises std::exception with the reader's message for text that is not a
// JSON object, or a key holding anything else.
TConteudoAtualizacao LeConteudoAtualizacao(const std::string& texto);
