#include "schedule/UnitTarefa.Model.h"

#include "runtime/LogLines.h"

void TAgendamento::AdicionaParametro(const TParametro& FParametro) { FParametros.push_back(FParametro); }

TParametro TAgendamento::ParametroPeloNome(const std::string& FNome) const {
  // The last one wins, so a name written twice reads as its later value.
  for (auto it = FParametros.rbegin(); it != FParametros.rend(); ++it)
    if (it->Nome == FNome) return *it;
  return {};
}

// The schedule is a member, made before the body runs and unable to fail on its own, so
// the result line always follows the entry line.
TTarefa::TTarefa() {
  LogScope log("TTarefa", "Create");
  log.Result("OK");
}

TTarefa::~TTarefa() {
  LogScope log("TTarefa", "Destroy");
  log.Result("OK");
}
