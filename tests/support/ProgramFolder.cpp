#include "support/ProgramFolder.h"

#include <filesystem>

#include "runtime/Folders.h"

ProgramFolder::ProgramFolder(const std::string& executableName)
    : FPath(FTemp.Path() + "Tirsel/Mercatil/Servico/") {
  std::filesystem::create_directories(FPath);
  DefineExecutavel(FPath + executableName);
}

ProgramFolder::~ProgramFolder() { DefineExecutavel(""); }
