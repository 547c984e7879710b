#pragma once

#include <string>
#include <utility>
#include <vector>

// Files that carry a version the way our executables do (a "TirselVersao=" marker), so
// any test file can stand for a program of a given version.
std::string MarcadorVersao(const std::string& versao);
// Writes a small stand-in executable of that version at the path.
void Versionado(const std::string& caminho, const std::string& versao);
// A ZIP holding each (name, version) as a versioned file under that name.
void ZipVersionado(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& arquivos);
