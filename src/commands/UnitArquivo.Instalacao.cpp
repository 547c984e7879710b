#include "commands/UnitArquivo.Data.h"

bool TDataArquivo::ComandoExecutaInstalacaoArquivo(const std::string&, const std::string&, bool&) { return false; }
bool TDataArquivo::ComandoVerificaInstalacaoArquivos() { return false; }
