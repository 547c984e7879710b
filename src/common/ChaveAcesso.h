#pragma once

#include <string>

// Checks on the identifiers of fiscal documents before they reach SQL or a path.
// An access key (NFe/NFCe/CTe "chave de acesso") is exactly 44 ASCII digits; keys are
// always bound as text, since a 44-digit literal compares as a number and can match a
// different row.
bool ChaveAcessoValida(const std::string& chave);

// An event file identifier (NFCE_EVENTO.ID_ARQUIVO): 1 to 64 ASCII letters or digits,
// so it is fit to be part of a file name.
bool IdArquivoValido(const std::string& id);
