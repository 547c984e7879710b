#include "service/UnitService.h"

#include <exception>

#include "common/Clock.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "tasks/UnitTarefa.Data.h"

TTirselBackup::TTirselBackup() : FGate([] { return DataSession && DataSession->LogAtivo(); }) {
  // The entry line cannot pass the gate yet: the session is what opens it.
  FSession = std::make_unique<TDataSession>();
  DataSession = FSession.get();
  Log(ExitLine(FName, "ServiceCreate"));
}

TTirselBackup::~TTirselBackup() {
  DataSession = nullptr;
  FSession.reset();
}

void TTirselBackup::SetHoraVerificacao(TDateTime value) {
  FHoraVerificacao = value;
  Log(ValueLine("FHoraVerificacao", FormatDataHora(value)));
}

void TTirselBackup::SetHoraExecucao(TDateTime value) {
  FHoraExecucao = value;
  Log(ValueLine("FHoraExecucao", FormatDataHora(value)));
}

void TTirselBackup::ServiceStart() {
  LogScope log(FName, "ServiceStart", Gate());
  log.Value("Started", true);
  FTimerEnabled = true;
  FStatus = TStatus::Running;
}

void TTirselBackup::ServiceStop() {
  LogScope log(FName, "ServiceStop", Gate());
  log.Value("ServiceStop", true);
  FTimerEnabled = false;
  FSession->SessionStop();
  FStatus = TStatus::Stopped;
}

void TTirselBackup::ServicePause() {
  LogScope log(FName, "ServicePause", Gate());
  log.Value("Paused", true);
  FTimerEnabled = false;
  FSession->SessionStop();
  FStatus = TStatus::Paused;
}

void TTirselBackup::ServiceContinue() {
  LogScope log(FName, "ServiceContinue", Gate());
  log.Value("Continued", true);
  FTimerEnabled = true;
  FStatus = TStatus::Running;
}

void TTirselBackup::TimerExecucaoTimer() {
  FTimerEnabled = false;
  {
    LogScope log(FName, "TimerExecucaoTimer", Gate());
    try {
      FSession->SessionStart();
      QryExecAgendamento.SetConnection(&FSession->ConDADOS);
      QryAgendParametro.SetConnection(&FSession->ConDADOS);
      if (SecondsBetween(Now(), FHoraVerificacao) > FTempoVerificacao) VerificaTarefasExecutar();
      if (SecondsBetween(Now(), FHoraExecucao) > FTempoExecucao) ExecutaTarefa(0);
      FSession->SessionStop();
    } catch (const std::exception& e) {
      log.Error(e.what());
      // A tick that failed half-way must not leave the next one a dead connection.
      FSession->SessionStop();
    }
  }
  FTimerEnabled = FStatus == TStatus::Running;
}

void TTirselBackup::VerificaTarefasExecutar() {
  LogScope log(FName, "VerificaTarefasExecutar", Gate());
  try {
    SetHoraVerificacao(Now());
    TDataTarefa tarefas(nullptr, FSession.get());
    try {
      tarefas.VerificaTarefasBackup();
    } catch (...) {
      Log("VerificaTarefasBackup não executada;");
    }
  } catch (const std::exception& e) {
    log.Error(e.what());
  }
}
