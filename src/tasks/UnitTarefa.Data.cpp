/*
 * Constructs the task module by handing owner and session to TDataAgendamento.
 */
#include "tasks/UnitTarefa.Data.h"

TDataTarefa::TDataTarefa(const TDataModule* owner, TDataSession* session) : TDataAgendamento(owner, session) {}
