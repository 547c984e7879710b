#pragma once

#include <string>

// A text from the database made fit to be one component of a path: every "/", "\" and
// NUL becomes "_", and a text that is exactly "." or ".." becomes "_" or "__", so the
// component can neither climb out of nor reach past the folder it is joined to. Empty
// text stays empty; anything else is kept as it is.
std::string NomeArquivoSeguro(const std::string& nome);
