#pragma once

#include <string>

class TDataSession;

// Where the web API client finds its settings.

// The API's base address: the parameter "ApiWebURL" (plain HTTP, ending in "/"), shared by
// every computer of the shop like the other parameters. There is no built-in host: the
// default is empty, and an empty address sends nothing.
std::string ApiWebURLBase(TDataSession& sessao);

// The content cipher's key: Segredos.ini, section "APIWEB", key "ChaveConteudo", kept out
// of the database and of Config.ini, which other accounts may read; "quavix4816", the
// key the maker's API uses, when the file or the key is absent.
std::string ChaveConteudoWeb();

// A content object's text enciphered (and deciphered) with that key.
std::string CriptografaConteudoWeb(const std::string& conteudo);
std::string DescriptografaConteudoWeb(const std::string& conteudo);
