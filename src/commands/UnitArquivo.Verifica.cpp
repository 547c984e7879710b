#include "commands/UnitArquivo.Data.h"

bool TDataArquivo::ComandoVerificaAtualizacaoArquivo(const std::string&, const std::string&) { return false; }
