#pragma once

#include <string>

// The running processes and the service manager.

// True when a running process was started from an executable of that file name (any
// folder in the name is ignored), compared in upper case. A name given with the ".exe"
// of the desktop builds also matches the same name without it.
bool ExecutavelEstaAberto(const std::string& nome);

// Asks every process that ExecutavelEstaAberto would see for that name to end (SIGTERM)
// and returns at once with the number of processes signalled; waiting for them to go is
// the caller's. This process is never among them, nor a process known only by its
// command name (another user's, which could not be signalled anyway).
int EncerraExecutavel(const std::string& nome);

// Asks systemd to stop the service ("systemctl stop <servico>") and waits for the answer;
// nothing is reported back, failures are logged. Only this computer is served (computador
// empty, its host name, "localhost" or "."); for another one a line is logged and nothing done.
void ServiceStop(const std::string& computador, const std::string& servico);

// Asks systemd to start the service ("systemctl start <servico>") and waits for the answer;
// true when it was started, false after a logged line saying why not. Only this computer,
// as ServiceStop.
bool ServiceStart(const std::string& computador, const std::string& servico);

// True when systemd reports the service's unit active ("systemctl is-active <servico>"
// ends with 0) on this computer; false when it is not, or systemd cannot be asked.
bool ServiceIsActive(const std::string& servico);
