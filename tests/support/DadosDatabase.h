#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "DatabaseTemplates.h"
#include "FirebirdDatabase.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

using Rows = std::vector<std::vector<std::string>>;

// A data database made from the schema in a temporary folder of its own, optionally
// filled with the demo shop; removed with its folder. A copy of the test programs' template
// for the same scripts, so each test gets a database of its own at the cost of a file copy.
class DadosDatabase {
 public:
  explicit DadosDatabase(bool demoShop = false) {
    std::vector<std::string> scripts{std::string(TIRSEL_SCHEMA_DIR) + "/DADOS.sql"};
    if (demoShop) scripts.push_back(std::string(TIRSEL_DEMO_DATA_DIR) + "/DemoShop.sql");
    demo::CreateDatabaseFromScripts(FPath, scripts, TIRSEL_DATABASE_TEMPLATES);
  }

  const std::string& Path() const { return FPath; }
  void Run(const std::string& script) const { demo::RunScript(FPath, script); }
  Rows Query(const std::string& select) const { return demo::QueryRows(FPath, select); }
  // The first column of the first row.
  std::string Value(const std::string& select) const {
    const Rows rows = Query(select);
    if (rows.empty()) throw std::runtime_error("no row: " + select);
    return rows.front().front();
  }

 private:
  TempFolder FFolder;
  std::string FPath = FFolder.Path() + "DADOS.FDB";
};
