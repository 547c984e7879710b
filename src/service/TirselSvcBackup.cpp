// Entry point of the backup service. Until the service host lands this runs one empty
// pass of the loop, so an install tree shows its daily log.
#include <iostream>

#include "common/Clock.h"
#include "common/Versao.h"
#include "service/Log.h"
#include "service/LogLines.h"

int main() {
  {
    LogScope tick("TirselBackup", "TimerExecucaoTimer");
    tick.Value("Versao", VersaoCompilada());
  }
  std::cout << "Log: " << ArquivoLog(Now()) << "\n";
  return 0;
}
