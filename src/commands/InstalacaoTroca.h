#pragma once

#include <string>

// Swaps a fetched executable into the program folder.
//
// instalado is where the installed file lies or would lie (CaminhoGerenciado), baixado
// the fetched file, anterior where the installed one is kept (<work folder><name>.old; a
// previous one there goes first). The new file takes the installed one's name, with or
// without ".exe" as it lies, or its own name in that folder on a first install, and the
// installed one's permission bits (0755 on a first install: archives made on Windows
// carry none). The name in the program folder never lacks a whole file: the installed
// one is kept at anterior by a second link (a copy across file systems) and stays at its
// name until the new one replaces it in one rename.
//
// True when the new file is in place, with destino set to its path; false when baixado is
// missing or could not be put there (the installed file is then as it was), with motivo
// a sentence "Não foi possível ..." saying why.
bool TrocaExecutavel(const std::string& instalado, const std::string& baixado, const std::string& anterior,
                     std::string& destino, std::string& motivo);
