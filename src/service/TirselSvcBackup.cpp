// Entry point of the backup service: the command switches (help, version, install,
// uninstall, pause, continue), the operator's commands on the database (parameters, a
// test mail), one tick for operators (ONCE), the loop in a terminal (FOREGROUND), or the
// service under systemd.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <iostream>

#include "common/Clock.h"
#include "platform/ControlSignals.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "runtime/Versao.h"
#include "service/DatabaseCommands.h"
#include "service/OnceSummary.h"
#include "service/ServiceLoop.h"
#include "service/ServiceSwitches.h"
#include "service/UnitService.h"
#include "session/db/FbApi.h"

// A core dump would hold the database password, so none is written: no core file, and
// not dumpable either, as a core handler such as systemd-coredump ignores the limit.
// Children (gbak, with the password in its environment) inherit the zero limit.
static void SemCoreDump() {
  const rlimit zero{0, 0};
  ::setrlimit(RLIMIT_CORE, &zero);
  ::prctl(PR_SET_DUMPABLE, 0);
}

int main(int argc, char** argv) {
  SemCoreDump();
  const TServiceSwitches switches = ParseServiceSwitches(argc, argv);
  if (auto status = RunCommandSwitches(switches, ExecutavelPath(), ArquivoInstancia(), std::cout, std::cerr))
    return *status;
  if (auto status = RunDatabaseSwitches(switches, std::cout, std::cerr)) return *status;

  // One instance at a time: two backups of the same databases must never overlap, and
  // PAUSE and CONTINUE find the running one through this file.
  TInstanceFile instance(ArquivoInstancia());
  std::string error;
  if (!instance.Acquire(error)) {
    std::cerr << "TirselSvcBackup: " << error << "\n";
    return 1;
  }
  std::clog << "TirselSvcBackup " << VersaoCompilada() << "\n";
  if (switches.Foreground) EspelhaLogNoTerminal(true);
  fb::DeclineShutdownOnSignals();

  TTirselBackup service;
  const int status = switches.Once ? RunOnce(service) : RunServiceLoop(service);
  if (switches.Once) {
    const std::string log = ArquivoLog(Now());
    std::cout << ResumoOnce(service.TickFalhou(), log) << "\n" << "Log: " << log << "\n";
  }
  return status;
}
