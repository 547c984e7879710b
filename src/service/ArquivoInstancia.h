#pragma once

#include <string>
#include <vector>

// The running instance's file, named NomeExecutavel() + ".pid" (ControlSignals.h): it keeps
// a second instance of the same program folder from starting, and PAUSE and CONTINUE find
// the running one through it.
//
// It lies in the runtime folder systemd makes for the unit (RuntimeDirectory=TirselBackup)
// when that folder exists and this program folder is the installed unit's own (the folder
// of its ExecStart), so the service and an operator's switches of that folder meet there.
// Any other program folder keeps it in the program folder: the packaged service never
// blocks the trees of other folders on the machine.
std::string ArquivoInstancia();
// The same with the runtime folder (with or without a trailing "/") and the unit files to
// read, the first that exists counting.
std::string ArquivoInstancia(const std::string& pastaRuntime, const std::vector<std::string>& unidades);

// The unit's runtime folder: the entry named TirselBackup of RUNTIME_DIRECTORY, which
// systemd sets for the unit's processes (":" between entries), else /run/TirselBackup.
std::string PastaRuntimeDaUnidade();

// The executable a unit file starts (its ExecStart, unquoted); empty when the file cannot
// be read or names none.
std::string ExecutavelDaUnidade(const std::string& arquivoUnidade);
