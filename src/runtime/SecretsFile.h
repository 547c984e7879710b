#pragma once

#include <optional>
#include <string>

#include "common/IniFile.h"

// Segredos.ini beside Config.ini, in the same format: settings that must not sit in a file
// other accounts may read (the fallback mail account's password). The operator creates it;
// the service only reads it.

// The path of Segredos.ini.
std::string ArquivoSegredos();

// The file, when it exists and belongs to the running user with no access at all for
// group or others. An existing file that fails that check is not read: one line names it
// in the log and the result is empty, as it is for a missing file.
std::optional<IniFile> AbreArquivoSegredos();
