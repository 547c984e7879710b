/*
 * Passes service lines to the global log only while the predicate, asked per line, answers true.
 */
#include "service/ServiceLogGate.h"

#include <utility>

#include "runtime/Log.h"

ServiceLogGate::ServiceLogGate(std::function<bool()> logAtivo) : FLogAtivo(std::move(logAtivo)) {}

void ServiceLogGate::AdicionaLog(const std::string& linha) const {
  // An empty function counts as logging off.
  if (FLogAtivo && FLogAtivo()) ::AdicionaLog(linha);
}
