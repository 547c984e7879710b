#pragma once

#include <ostream>
#include <string>

// What the task driver does, in a session of its own started as the service's tick starts
// it (same Config.ini, same databases). Both write their lines to the driver's daily log,
// print one line of outcome and the log's path, and answer the exit status: 0 when the
// operation succeeded, 1 when it did not or could not run.

// Runs the verification operation of the kind named as VerificacoesOutrosTipos names it.
int ExecutaVerificacao(const std::string& tipo, std::ostream& out, std::ostream& err);

// Loads the schedule row into a task and hands it to the execution operation of its kind,
// holding the schedule's claim meanwhile, as a tick does, so that a running service never
// runs the same row at the same time. A row already executed is refused (status 1) unless
// forcar, and then its new run is logged as forced.
int ExecutaAgendamentoPeloId(int idAgendamento, bool forcar, std::ostream& out, std::ostream& err);
