#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

// The stand-in systemctl of tools/systemctlstub first in PATH for the object's life (the
// programs a test runs inherit it), with a folder of its own for the units' states and the
// calls it received.
class SystemctlStub {
 public:
  SystemctlStub();

  void Ativa(const std::string& unidade) const;
  bool EstaAtiva(const std::string& unidade) const;
  // The unit's main process, which a stop ends with SIGTERM, and its executable, whose
  // inode every stop and start notes: which file was in place at the call.
  void Processo(const std::string& unidade, pid_t pid, const std::string& executavel) const;
  // The calls, one line each: the arguments joined by blanks, then for stop and start a
  // tab and "inode=<n>" when the executable is known.
  std::vector<std::string> Chamadas() const;

 private:
  TempFolder FPasta;
  ScopedEnv FPath;
  ScopedEnv FDir;
};
