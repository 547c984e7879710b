#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

#include "InstallTree.h"
#include "platform/ProcessRunner.h"
#include "support/DadosDatabase.h"
#include "support/TempFolder.h"

// The built service (and its task driver) in a fresh demo install tree of its own, run as a separate process
// under faketime, so the program's clock and the embedded engine's CURRENT_TIMESTAMP
// move together.
class ServiceRun : public ::testing::Test {
 protected:
  ServiceRun();

  // Runs the service with the switch (ONCE by default) at the given local moment
  // ("2024-05-15 10:00:00").
  ProcessResult Run(const std::string& moment, const std::string& switchText = "-ONCE");
  // The real present moment, local time, in the form above: for runs that must not leave
  // the real clock (certificates valid from the moment they were made, say).
  static std::string PresentMoment();
  // The task driver of the tree, the same way.
  ProcessResult RunTarefa(const std::string& moment, const std::string& switchText);
  ProcessResult RunTarefa(const std::string& moment, const std::vector<std::string>& switches);
  // One tick (-ONCE) at the moment, which must end normally.
  void Tick(const std::string& moment);
  // Starts the service in the background under a faked clock running at the given speed
  // ("@2024-05-15 10:00:00 x30"); its output goes to Temp/saida.txt.
  pid_t Start(const std::string& fakeClock, const std::string& switchText);
  // Waits up to the time for the log of the day to hold the text; false when it never did.
  bool WaitForLog(const std::string& day, const std::string& text, int seconds = 60) const;
  // The exit status of a started service, waiting up to the time; -1 when it did not end.
  int WaitForExit(pid_t pid, int seconds = 30) const;

  // Every row of a SELECT on the tree's DADOS.FDB, columns as text.
  Rows Query(const std::string& select) const;
  void Execute(const std::string& script) const;
  // Writes a parameter of CONFIG_PARAMETRO, as the product's programs do.
  void Parametro(const std::string& nome, const std::string& valor) const;
  // Checks that the database holds the same rows as the tree's DADOS.FDB in the tables
  // the ticks never write (a dump of it restored, say).
  void ExpectSameStableRows(const std::string& database) const;
  // The log of a day ("20240515"), the service's and the task driver's.
  std::string Log(const std::string& day) const;
  std::string LogTarefa(const std::string& day) const;
  std::string Documents() const { return Temp.Path() + "Documentos/"; }

  TempFolder Temp;
  demo::InstallTree Tree;

 private:
  ProcessResult RunProgram(const std::string& program, const std::string& moment,
                           const std::vector<std::string>& arguments);
};
