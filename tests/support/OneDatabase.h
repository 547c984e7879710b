#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "DatabaseTemplates.h"
#include "FirebirdDatabase.h"
#include "support/BuildPaths.h"
#include "support/DadosDatabase.h"

// A ONE database made from the schema at the path given (its folder created when missing),
// e.g. Base/ONE.FDB of a ProgramFolder, where the ONE module looks by default. The file
// stays: the temporary folder it lies in removes it.
class OneDatabase {
 public:
  explicit OneDatabase(std::string path) : FPath(std::move(path)) {
    std::filesystem::create_directories(std::filesystem::path(FPath).parent_path());
    demo::CreateDatabaseFromScripts(FPath, {std::string(TIRSEL_SCHEMA_DIR) + "/ONE.sql"}, TIRSEL_DATABASE_TEMPLATES);
  }

  const std::string& Path() const { return FPath; }
  void Run(const std::string& script) const { demo::RunScript(FPath, script); }
  Rows Query(const std::string& select) const { return demo::QueryRows(FPath, select); }

 private:
  std::string FPath;
};
