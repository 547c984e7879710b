#pragma once

#include <string>
#include <vector>

// Whether the file lies inside one of the folders, judged on real paths: symbolic links
// and "." / ".." are resolved for both the file and the folders (as far as they exist),
// so neither a link nor a climb out of a folder passes. Blank folders are ignored; no
// folder means nothing is allowed.
bool ArquivoEmPastaPermitida(const std::string& arquivo, const std::vector<std::string>& pastas);

// Whether the file is one of the service's own, never to leave the machine whatever folders
// are allowed: the program folder's settings (*.ini, Config.ini and Segredos.ini among
// them), its Log/ and Temp/, the databases (Base/ and any *.fdb), the dumps (any *.fbk) and
// the backups' folders in the documents folder ("Backup/", or "<company>/Backup/"), judged
// on the real path as above. A blank or unresolvable path is none of them: no folder
// allows it either (ArquivoEmPastaPermitida).
bool ArquivoRestrito(const std::string& arquivo);

// The folders of a setting: paths separated by ";", blanks around each trimmed; an empty
// setting means the user's documents folder (PastaUsuarioDocumentos).
std::vector<std::string> PastasPermitidas(const std::string& parametro);
