#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/TempFolder.h"

// A stand-in server of tools/ (a python3 script taking --dir, --port and --port-file) on
// a free port of 127.0.0.1 for one test, keeping its files in a temporary folder; started
// with the object and stopped with it.
class PythonStub {
 public:
  ~PythonStub();
  PythonStub(const PythonStub&) = delete;
  PythonStub& operator=(const PythonStub&) = delete;

  bool Running() const { return FPid > 0 && FPort > 0; }
  int Port() const { return FPort; }
  // The stub's folder, with a trailing "/".
  const std::string& Dir() const { return FDir.Path(); }

  // Stops the server (a server that is down); Start brings it back on the same port.
  void Stop();
  void Start();

 protected:
  // script: the path under tools/; arguments: the script's own ones.
  PythonStub(const std::string& script, std::vector<std::string> arguments);

  // The requests the stub recorded so far, one JSON object per line of
  // <dir>/requests.jsonl, in arrival order.
  std::vector<nlohmann::json> Recorded() const;
  // Replaces <dir>/control.json whole, so the stub never reads half of it.
  void WriteControl(const std::string& json) const;

 private:
  TempFolder FDir;
  std::string FScript;
  std::vector<std::string> FArguments;
  pid_t FPid = -1;
  int FPort = 0;
};
