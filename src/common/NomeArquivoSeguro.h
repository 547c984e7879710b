#pragma once

#include <string>

// A text from the database made fit to be one component of a path: every "/", "\", NUL
// and other control character (C0, DEL, and C1 written in UTF-8 as U+0080 to U+009F)
// becomes "_", and a text that is exactly "." or ".." becomes "_" or "__", so the
// component can neither climb out of nor reach past the folder it is joined to, nor
// carry a line break or a terminal escape into a log line or a listing. Empty text stays
// empty; anything else is kept as it is.
std::string NomeArquivoSeguro(const std::string& nome);

// The text with every control character (C0, DEL, and C1 in UTF-8) replaced by
// substituto, one for each character; everything else, UTF-8 included, as it stands.
std::string SubstituiControles(const std::string& texto, char substituto);
