#pragma once

#include <gtest/gtest.h>

#include <string>

#include "InstallTree.h"
#include "platform/ProcessRunner.h"
#include "support/DadosDatabase.h"
#include "support/TempFolder.h"

// The built service in a fresh demo install tree of its own, run as a separate process
// under faketime, so the program's clock and the embedded engine's CURRENT_TIMESTAMP
// move together.
class ServiceRun : public ::testing::Test {
 protected:
  ServiceRun();

  // Runs the service with the switch (ONCE by default) at the given local moment
  // ("2024-05-15 10:00:00").
  ProcessResult Run(const std::string& moment, const std::string& switchText = "-ONCE");
  // Every row of a SELECT on the tree's DADOS.FDB, columns as text.
  Rows Query(const std::string& select) const;
  void Execute(const std::string& script) const;
  // The log of a day ("20240515").
  std::string Log(const std::string& day) const;
  std::string Documents() const { return Temp.Path() + "Documentos/"; }

  TempFolder Temp;
  demo::InstallTree Tree;
};
