#include "service/UnitService.h"

#include <algorithm>
#include <exception>
#include <string>

#include "common/Clock.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "runtime/LogRetention.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/ScheduleClaim.h"
#include "tasks/UnitTarefa.Data.h"
#include "tasks/VerificacoesOutrosTipos.h"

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
    FTickFalhou = false;
    try {
      // A start that failed without raising still lets both steps run; the tick has
      // failed all the same when it never reached the data database.
      if (!FSession->SessionStart() && !FSession->ConDADOS.Connected()) FTickFalhou = true;
      RetemLogsDoDia();
      FOutrosTipos = LeOutrosTipos();
      if (const LockFile claim = ClaimSchedule(FSession->ConDADOS.Params().Value("Database"));
          claim.State() == LockFile::TState::Busy) {
        log.Line("-Agenda em uso por outro processo = " + claim.Path() + ";");
      } else {
        if (claim.State() == LockFile::TState::Failed) log.Line("-Agenda sem trava = " + claim.Error() + ";");
        if (SecondsBetween(Now(), FHoraVerificacao) > FTempoVerificacao) VerificaTarefasExecutar();
        // A restore drill only in a tick that ran no row: due rows never wait for one.
        if (!(SecondsBetween(Now(), FHoraExecucao) > FTempoExecucao && ExecutaTarefa(0)))
          TDataTarefa(nullptr, FSession.get()).VerificaBackupPendente();
        // Failed or missing backups are mailed; the dated archives are pruned once a day.
        TDataTarefa(nullptr, FSession.get()).VerificaAlertasBackup(FMemoriaAlertas);
      }
      FSession->SessionStop();
    } catch (const std::exception& e) {
      FTickFalhou = true;
      const std::string causa = CausaSemBanco();
      log.Error(causa.empty() ? std::string(e.what())
                              : "Banco de dados inacessível: " + causa + " (" + e.what() + ")");
      // A tick that failed half-way must not leave the next one a dead connection.
      FSession->SessionStop();
    }
  }
  FTimerEnabled = FStatus == TStatus::Running;
}

void TTirselBackup::RetemLogsDoDia() {
  const TDateTime hoje = DateOf(Now());
  if (hoje == FDiaRetencaoLog) return;
  FDiaRetencaoLog = hoje;
  LogScope log(FName, "RetemLogsDoDia", Gate());
  int dias = 30;
  try {
    dias = FSession->Parametros().Parametro("LogRetencaoDias", 30).AsInteger();
  } catch (const std::exception&) {
    // An unreachable database leaves the default.
  }
  // Never today's or yesterday's log, whatever the setting.
  log.Value("LogRetencaoDias", std::max(dias, 2));
  for (const std::string& linha : RetemLogs(PastaExec() + "Log/", NomeExecutavel(), hoje, std::max(dias, 2)))
    log.Line(linha);
}

std::string TTirselBackup::CausaSemBanco() {
  if (FSession->ConDADOS.Connected()) return {};
  try {
    FSession->ConDADOS.Open();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

bool TTirselBackup::LeOutrosTipos() {
  try {
    return FSession->Parametros().Parametro("TarefaOutrosTiposExecutar", 0).AsInteger() == 1;
  } catch (const std::exception&) {
    return false;  // an unreachable database runs as written: backups only
  }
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
    if (!FOutrosTipos) return;
    for (const TVerificacaoTipo& verificacao : VerificacoesOutrosTipos()) {
      if (!verificacao.Operacao) continue;
      try {
        (tarefas.*verificacao.Operacao)();
      } catch (...) {
        Log("VerificaTarefas" + verificacao.Nome + " não executada;");
      }
    }
  } catch (const std::exception& e) {
    log.Error(e.what());
  }
}
