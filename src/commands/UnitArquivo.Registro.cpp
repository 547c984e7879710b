#include "commands/UnitArquivo.Data.h"

bool TDataArquivo::ComandoExecutaRegistroArquivo(const std::string&, const std::string&, TDateTime) { return false; }
bool TDataArquivo::ComandoExecutaLimpezaLog() { return true; }
