// Entry point of the backup service: the command switches (help, version, install,
// uninstall, pause, continue), the operator's commands on the database (parameters, a
// test mail, the status report), a backup or a restore on demand (BACKUP, RESTAURA), one
// tick for operators (ONCE), the loop in a terminal (FOREGROUND), or the service under
// systemd.
#include <algorithm>
#include <iostream>

#include "common/Clock.h"
#include "platform/ControlSignals.h"
#include "platform/CoreDump.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "runtime/Versao.h"
#include "service/ArquivoInstancia.h"
#include "service/DatabaseCommands.h"
#include "service/OnceSummary.h"
#include "service/ServiceLoop.h"
#include "service/ServiceSwitches.h"
#include "service/UnitService.h"
#include "session/db/FbApi.h"

int main(int argc, char** argv) {
  DesativaCoreDump();
  const TServiceSwitches switches = ParseServiceSwitches(argc, argv);
  if (auto status = RunCommandSwitches(switches, ExecutavelPath(), ArquivoInstancia(), std::cout, std::cerr))
    return *status;
  if (auto status = RunDatabaseSwitches(switches, std::cout, std::cerr)) return *status;
  // RESTAURA queues its row as BACKUP does, and the rest of the run is the same for both.
  const bool avulso = switches.Backup || switches.Restaura.has_value();
  std::string restaurado;
  const int backup = switches.Backup     ? AgendaBackup(std::cout, std::cerr)
                     : switches.Restaura ? AgendaRestauracao(switches, restaurado, std::cout, std::cerr)
                                         : 0;
  if (avulso && backup == 0) return 1;

  // One instance at a time: two backups of the same databases must never overlap, and
  // PAUSE and CONTINUE find the running one through this file.
  TInstanceFile instance(ArquivoInstancia());
  std::string error;
  if (!instance.Acquire(error)) {
    // The running instance carries the queued row out at its next tick, by its own rules.
    if (const pid_t pid = RunningInstance(ArquivoInstancia()); avulso && pid != 0) {
      std::cout << "O serviço em execução (processo " << pid << ") o executa no próximo ciclo\n";
      return 0;
    }
    std::cerr << "TirselSvcBackup: " << error << "\n";
    return 1;
  }
  std::clog << "TirselSvcBackup " << VersaoCompilada() << "\n";
  if (switches.Foreground) EspelhaLogNoTerminal(true);
  fb::DeclineShutdownOnSignals();

  const bool once = switches.Once || avulso;
  int status = 0;
  bool tickFalhou = false;
  {
    TTirselBackup service;
    status = once ? RunOnce(service) : RunServiceLoop(service);
    tickFalhou = service.TickFalhou();
  }
  if (!once) return status;
  const std::string log = ArquivoLog(Now());
  std::string resumo;
  if (avulso) {
    // The tick runs the earliest due row, which need not be the one queued here: that one
    // is looked up, in a session of its own now that the service's is gone.
    status = std::max(status, RelataBackup(backup, std::cout, std::cerr, restaurado));
    resumo = ResumoOnce(status != 0, log);
    resumo.replace(resumo.find("-ONCE"), 5, switches.Backup ? "-BACKUP" : "-RESTAURA");
  } else {
    resumo = ResumoOnce(tickFalhou, log);
  }
  std::cout << resumo << "\n" << "Log: " << log << "\n";
  return status;
}
