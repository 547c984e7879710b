#pragma once

#include <string>

// File versions. Our own executables carry their version as a marker the tirsel library
// places in them ("\0TirselVersao=1.0.0.1\0"); the readers find it in the file.

// The version this code was built with, "1.0.0.1". An executable keeps the marker only
// when the linker takes this unit from the library: its entry point calls this function
// (any function of this header will do).
const char* VersaoCompilada();

// The file's version as "%d.%d.%d.%d": our marker, else the version resource of a Windows
// executable (VersaoPE.h); empty when the file carries neither or cannot be read.
std::string VersaoArquivo(const std::string& arquivo);

// VersaoArquivo of an existing file (empty for a missing one); with somenteDigitos every
// character that is not a digit is removed ("1.0.0.1" -> "1001").
std::string VersaoExe(const std::string& arquivo, bool somenteDigitos);

// The running executable's version, digits only.
std::string VersaoEmExecucao();
