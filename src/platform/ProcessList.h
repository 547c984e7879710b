#pragma once

#include <string>

// The running processes and the service manager.

// True when a running process was started from an executable of that file name (any
// folder in the name is ignored), compared in upper case. A name given with the ".exe"
// of the desktop builds also matches the same name without it.
bool ExecutavelEstaAberto(const std::string& nome);

// Asks systemd to stop the service ("systemctl stop <servico>") and waits for the answer;
// nothing is reported back, failures are logged. Only this computer is served (computador
// empty, its host name, "localhost" or "."); for another one a line is logged and nothing done.
void ServiceStop(const std::string& computador, const std::string& servico);
