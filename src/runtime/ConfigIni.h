#pragma once

#include <string>

// Config.ini beside the executable. These helpers never create the file: while it is
// missing, reads give empty text and writes do nothing.

// The path of Config.ini.
std::string ArquivoConfigIni();

// The key's value; when the key is absent, empty text, and with criar set the default
// is written under the key for the operator to fill in.
std::string ParametroIni(const std::string& secao, const std::string& parametro, const std::string& padrao,
                         bool criar);

// Writes the value under the section and key, creating either as needed.
void GravaParametroIni(const std::string& secao, const std::string& parametro, const std::string& valor);
