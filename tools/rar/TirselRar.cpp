// The WinRAR-compatible archiver the service runs (BackupExecRAR); see platform/RarCommand.h.
#include <iostream>
#include <string>
#include <vector>

#include "archive/RarCommand.h"

int main(int argc, char* argv[]) { return RunRarTool(std::vector<std::string>(argv + 1, argv + argc), std::cerr); }
