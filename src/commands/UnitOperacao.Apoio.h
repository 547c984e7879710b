#pragma once

// Helpers shared by the files of the fiscal module (UnitOperacao.*.cpp).
#include <string>

class TDataSession;

// Parameters read with a default (created with it on first use). A flag reads as yes for
// any non-zero number and for "True"/"Sim"/"S" in any case.
bool ParametroSimNao(TDataSession& sessao, const std::string& nome, bool padrao);
int ParametroInteiro(TDataSession& sessao, const std::string& nome, int padrao);
std::string ParametroTexto(TDataSession& sessao, const std::string& nome, const std::string& padrao);

// What the XML archive accepts as a key: an access key (44 digits) or an event file id
// (1..64 letters and digits, not all of them digits, so a mistyped key is never read as
// an id).
bool ChaveArquivoValida(const std::string& chave);

// The model of an access key (its digits 21-22: "55", "65", ...); empty for an event id.
std::string ModeloDaChave(const std::string& chave);

// The path with "/" at its end.
std::string ComBarra(const std::string& pasta);

// The whole file, or false when it cannot be read.
bool LeArquivo(const std::string& caminho, std::string& dados);
