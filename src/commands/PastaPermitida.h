#pragma once

#include <string>
#include <vector>

// Whether the file lies inside one of the folders, judged on real paths: symbolic links
// and "." / ".." are resolved for both the file and the folders (as far as they exist),
// so neither a link nor a climb out of a folder passes. Blank folders are ignored; no
// folder means nothing is allowed.
bool ArquivoEmPastaPermitida(const std::string& arquivo, const std::vector<std::string>& pastas);

// The folders of a setting: paths separated by ";", blanks around each trimmed; an empty
// setting means the product's own folders, the install root the program folder lies in
// (the parent of PastaExec, holding the program folder and Base/).
std::vector<std::string> PastasPermitidas(const std::string& parametro);
