// Entry point of the task driver: runs one verification operation of the kinds other than
// backup, or one schedule row through the execution operation of its kind, and exits
// with the operation's outcome.
#include <iostream>

#include "driver/TarefaDriver.h"
#include "driver/TarefaSwitches.h"
#include "platform/CoreDump.h"
#include "session/db/FbApi.h"

int main(int argc, char** argv) {
  DesativaCoreDump();
  const TTarefaSwitches switches = ParseTarefaSwitches(argc, argv);
  if (switches.Help) {
    PrintTarefaUsage(std::cout);
    return 0;
  }
  if (!switches.Erro.empty()) {
    std::cerr << "TirselTarefa: " << switches.Erro << "\n";
    PrintTarefaUsage(std::cerr);
    return 2;
  }
  fb::DeclineShutdownOnSignals();
  if (switches.Verifica) return ExecutaVerificacao(*switches.Verifica, std::cout, std::cerr);
  return ExecutaAgendamentoPeloId(*switches.Executa, switches.Forcar, std::cout, std::cerr);
}
