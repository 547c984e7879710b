#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "common/DateTime.h"
#include "runtime/LogLines.h"
#include "service/ServiceLogGate.h"
#include "tasks/BackupAlertMemory.h"

class TCargaAgendamento;
class TDataSession;

// The backup service object: the session it owns, the handlers of the service manager's
// requests, and the timer whose tick does all the work. Handlers and ticks never run at
// the same time: the loop (ServiceLoop) holds back a request that arrives during a tick
// until the tick has ended.
class TTirselBackup {
 public:
  enum class TStatus { Stopped, Running, Paused, StopPending, PausePending };

  // ServiceCreate: the session is created with the service and lives as long as it.
  TTirselBackup();
  ~TTirselBackup();
  TTirselBackup(const TTirselBackup&) = delete;
  TTirselBackup& operator=(const TTirselBackup&) = delete;

  const std::string& Name() const { return FName; }

  void ServiceStart();
  void ServiceStop();
  void ServicePause();
  void ServiceContinue();
  // One pass of the loop: session start, schedule generation, at most one due row run,
  // session stop. Re-enables the timer only while the status is Running.
  void TimerExecucaoTimer();
  // Whether the last tick raised an error or never reached the data database.
  bool TickFalhou() const { return FTickFalhou; }
  // The short summary of the last row a tick ran ("OK cmdBackupExecutar Quarta.zip");
  // empty before the first. Read between ticks only.
  const std::string& UltimoResumo() const { return FUltimoResumo; }
  // The same for the last backup row, with the moment it ended; empty before the first.
  const std::string& UltimoBackup() const { return FUltimoBackup; }

  // The backup rows' generation; with "TarefaOutrosTiposExecutar" on, then the enabled
  // verification operations of the other kinds.
  void VerificaTarefasExecutar();
  // Runs the schedule row FIdTarefa, or for 0 the first due backup row of this computer
  // (with "TarefaOutrosTiposExecutar" on, else the first due row of the other kinds).
  // True when a row was run, whatever its outcome.
  bool ExecutaTarefa(int FIdTarefa);

  TStatus Status() const { return FStatus; }
  // Set by the loop; a tick reads it at its end.
  void SetStatus(TStatus status) { FStatus = status; }
  bool TimerEnabled() const { return FTimerEnabled; }
  std::uint32_t Temporizador() const { return FTemporizador; }

  TDateTime HoraVerificacao() const { return FHoraVerificacao; }
  void SetHoraVerificacao(TDateTime value);
  TDateTime HoraExecucao() const { return FHoraExecucao; }
  void SetHoraExecucao(TDateTime value);

 private:
  void Log(const std::string& linha) const { FGate.AdicionaLog(linha); }
  // The service's operations write through its log gate.
  LogScope::Writer Gate() const {
    return [this](const std::string& linha) { Log(linha); };
  }
  // Selects the row ExecutaTarefa(0) runs; false when none is due.
  bool SelecionaPendente(TCargaAgendamento& carga);
  // The parameter "TarefaOutrosTiposExecutar" (0), read once a tick.
  bool LeOutrosTipos();
  // The data database's refusal when the connection is closed (the error of the tick's
  // one attach, or of a first one), so that a tick's last error line names it rather than
  // only what it led to; empty when the connection is open or opens.
  std::string CausaSemBanco();
  // Once a day: the service's own daily logs are compressed after a day and deleted
  // after the days of the parameter "LogRetencaoDias" (30).
  void RetemLogsDoDia();

  const std::string FName = "TirselBackup";
  ServiceLogGate FGate;
  std::unique_ptr<TDataSession> FSession;
  std::atomic<TStatus> FStatus{TStatus::Stopped};
  std::atomic<bool> FTimerEnabled{false};
  bool FTickFalhou = false;
  std::string FUltimoResumo;
  std::string FUltimoBackup;
  TDateTime FHoraVerificacao = 0;
  TDateTime FHoraExecucao = 0;
  TDateTime FDiaRetencaoLog = 0;
  TMemoriaAlertas FMemoriaAlertas;
  bool FOutrosTipos = false;
  // Today's rows of other kinds whose command their kind does not handle.
  std::set<int> FSemComando;
  TDateTime FDiaSemComando = 0;
  std::int32_t FTempoVerificacao = 0;
  std::int32_t FTempoExecucao = 0;
  std::uint32_t FTemporizador = 60000;

};
