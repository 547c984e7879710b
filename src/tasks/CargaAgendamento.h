#pragma once

#include <set>
#include <string>
#include <vector>

#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Model.h"
#include "session/db/TQuery.h"
#include "session/db/TRowSet.h"

class TConnection;

// Finds a schedule row (VIEW_GRID_AGENDAMENTO) and loads it with its parameter rows into a
// task: what the service's tick and the task driver share. The lines go to the writer the
// caller gives (the service passes its log gate). The connection is borrowed.
class TCargaAgendamento {
 public:
  TCargaAgendamento(TConnection& conexao, LogScope::Writer log);

  // Selects the row; false when there is none or the selection failed (logged).
  bool SelecionaPorId(int idAgendamento);
  // Selects the first due row of the computer among the kinds given: today's, not yet
  // executed, with fewer than 3 attempts for each whole hour since the last attempt (or
  // the scheduled moment) plus one; the rows of ignorados are passed over. False when none.
  bool SelecionaPendente(int idEquipamento, const std::vector<TTipoTarefa>& tipos,
                         const std::set<int>& ignorados = {});
  // The selected row's identifier.
  int IdAgendamento();
  // The moment the selected row was executed (EXECUCAO); 0 while it is pending.
  TDateTime Execucao();

  // Reads the selected row's parameter rows. A failed selection is logged and reads as a
  // row without parameters.
  void SelecionaParametros();
  // Fills the task from the selected row and its parameter rows, logging every value.
  void Carrega(TTarefa& tarefa);

 private:
  void Log(const std::string& linha) const;

  LogScope::Writer FLog;
  TQuery QryExecAgendamento{"QryExecAgendamento"};
  TRowSet CdsExecAgendamento{"CdsExecAgendamento", &QryExecAgendamento};
  TQuery QryAgendParametro{"QryAgendParametro"};
  TRowSet CdsAgendParametro{"CdsAgendParametro", &QryAgendParametro};
};
