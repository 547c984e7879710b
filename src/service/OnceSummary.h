#pragma once

#include <string>

// The line ONCE prints before the path of its log, for an operator or a script that
// reads no further: "TirselSvcBackup -ONCE: OK", or "TirselSvcBackup -ONCE: FALHA (<why>)"
// where <why> is the text of the tick's last "-Erro = <why>;" line in the day's log
// (the parenthesis is left out when the log holds none, with logging off say).
std::string ResumoOnce(bool falhou, const std::string& arquivoLog);
