#pragma once

#include <cstdint>
#include <string>

#include "tasks/UnitTarefa.Situacao.h"

class TDataSession;

// What STATUS reports: the schedule's state, the mail account and the log folder.
struct TStatusReport {
  TSituacaoAgenda Agenda;
  // "completa" (CONFIG_MAIL has user name and password), "padrao" (the fallback account of
  // section EmailPadrao would be used) or "incompleta" (mail cannot be sent).
  std::string Email;
  std::string EmailConta;     // the account's user name, "" when incompleta
  std::string EmailServidor;  // "host:port", "" when incompleta
  bool EmailDaCompilacao = false;  // "padrao": the build's account, not EmailPadrao's
  std::string PastaLog;
  std::uintmax_t TamanhoLog = 0;  // bytes of the files under PastaLog

  // The exit status of STATUS: the last backup row of each kind succeeded.
  bool Ok() const { return Agenda.Ok(); }
};

// Reads the report on the session, whose computer is already known. Errors of the
// database layer pass.
TStatusReport LeStatus(TDataSession& sessao);

// The report for a person, in lines, the first "TirselSvcBackup -STATUS: OK" or "FALHA".
std::string TextoStatus(const TStatusReport& status);

// The report as one JSON object for monitoring; its keys are English and stable:
//   ok, databases[{database, ok, lastRun, due, lastBackup{id, time, path, size, present}}],
//   nextRows[], failedToday[], cloud{row, backupId, file, part, total},
//   lastVerification{backupId, path, time, result, tables, rows, message}, mail{state,
//   account, server}, logFolder{path, bytes}.
// lastVerification is this computer's last restore drill with a result ("ok", "failed",
// "unsupported"; tables and rows only when "ok"), null before the first.
// A row is {id, command, scheduled, executed, attempts, lastAttempt, state}, state one of
// "executed", "failed", "pending"; moments are "yyyy-MM-ddThh:mm:ss" local time, null when
// none, as are absent objects and the size of a missing archive.
std::string JsonStatus(const TStatusReport& status);
