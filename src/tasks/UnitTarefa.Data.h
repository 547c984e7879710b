#pragma once

#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "schedule/UnitTarefa.Model.h"

// The task module "DataTarefa": the schedule store, and the generation and execution of
// the backup rows, which make a backup module for their step. Made with the session for
// one step and destroyed after it; it keeps no state between calls.
class TDataTarefa : public TDataAgendamento {
 public:
  // owner may be null; session null means the global DataSession. Both are borrowed.
  TDataTarefa(const TDataModule* owner, TDataSession* session);

  // Turns the backup configuration into schedule rows of this computer when it is the
  // server: the monthly and weekly rows still ahead and today's daily row. True when the
  // pass reached its daily part and today's daily row exists or was written.
  bool VerificaTarefasBackup();

  // Runs one due backup row: calls the backup module's command named by the row with the
  // row's parameters, stamps the row executed when the command succeeded, and records one
  // attempt whatever happened. True when the command succeeded and the row was stamped.
  // The task is borrowed and left unchanged.
  bool ExecutaAgendamentoBackup(TTarefa& FTarefa);
};
