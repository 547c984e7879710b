#pragma once

#include <string>

#include "tasks/UnitTarefa.Data.h"

// The one line a run of a row leaves on the service's standard error (kept by the
// journal): "TirselSvcBackup: OK|FALHA <command> agendamento <id>: <target> (<size>),
// <seconds> s[: <error>]". The size is the target's, when it is a file.
std::string ResumoLinha(const TResumoExecucao& resumo, double segundos);

// The same, short, for the service manager's status line: "OK|FALHA <command> <file name>".
std::string ResumoCurto(const TResumoExecucao& resumo);
