#pragma once

#include <string>

#include "support/TempFolder.h"

// Makes the folder helpers see the executable at <temp>/Tirsel/Mercatil/Servico/TirselSvcBackup
// for as long as the object lives, so logs and Config.ini land in a temporary tree.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& executableName = "TirselSvcBackup");
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::string& Root() const { return FTemp.Path(); }
  // The program folder, with a trailing "/".
  const std::string& Path() const { return FPath; }

 private:
  TempFolder FTemp;
  std::string FPath;
};
