#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "schedule/UnitTarefa.Model.h"
#include "session/UnitPadrao.Data.h"
#include "session/db/TValue.h"

class LogScope;
class TConnection;

// The schedule store (TAREFA, TAREFA_AGENDAMENTO and its parameter and attempt tables) on
// the session's data connection: the part of the task module "DataTarefa" that the
// commands use to queue their follow-up rows. Its log lines carry the task module's
// name. Made for one step and destroyed after it; it keeps no state between calls.
//
// Every operation but AdicionarTentativaExecucao logs its entry, arguments, steps and
// exit, catches every error (logged as "-Erro = ...;") and then returns false. Each
// statement commits on its own: nothing is undone when a later one fails.
class TDataAgendamento : public TDataPadrao {
 public:
  // owner may be null; session null means the global DataSession. Both are borrowed.
  TDataAgendamento(const TDataModule* owner, TDataSession* session);

  // Writes one pending or executed schedule row; FIdAgendamento receives its identifier
  // (it may already hold it when the insert itself then failed).
  // FIdEquipamento <= 0: the computer registered as server.
  // FAgendamento == 0: today at the command's default time
  //   (parameter "TarefaAgendamentoHoraComando<number>", HHMM, default "0" = now), or now
  //   when that time has passed.
  // FExecucao <= 0: not executed (EXECUCAO NULL); otherwise the row is born executed.
  // The task kind's TAREFA row is created when missing. True when written, and for
  // cmdApiWhatsappChecarNumero also when the same row already existed (nothing written,
  // FIdAgendamento untouched); other commands are never checked for duplicates here.
  bool RegistraAgendamento(int& FIdAgendamento, int FIdEquipamento, TTipoTarefa FTipoTarefa,
                           TTipoAgendamento FTipoAgendamento, TComando FComando, TDateTime FAgendamento,
                           TDateTime FExecucao);

  // One parameter row each, with only the value column of its type filled. Neither the
  // schedule row nor the name is checked: a name added twice is stored twice. True when
  // written.
  bool RegistraAgendamentoParametroString(int FIdAgendamento, const std::string& FParametro,
                                          const std::string& FValor);
  bool RegistraAgendamentoParametroInteger(int FIdAgendamento, const std::string& FParametro, int FValor);
  // The date part of FValor.
  bool RegistraAgendamentoParametroDate(int FIdAgendamento, const std::string& FParametro, TDateTime FValor);
  // The time of day of FValor, to the millisecond.
  bool RegistraAgendamentoParametroTime(int FIdAgendamento, const std::string& FParametro, TDateTime FValor);
  bool RegistraAgendamentoParametroDateTime(int FIdAgendamento, const std::string& FParametro, TDateTime FValor);
  // A long text (blob column), of any length.
  bool RegistraAgendamentoParametroText(int FIdAgendamento, const std::string& FParametro,
                                        const std::string& FValor);

  // True when the computer (<= 0: the server) has any row of this task kind, schedule
  // kind and command, whatever its moment or execution state. False also when the task
  // kind has no TAREFA row yet, and after an error.
  bool ExisteAgendamento(int FIdEquipamento, TTipoTarefa FTipoTarefa, TTipoAgendamento FTipoAgendamento,
                         TComando FComando);

  // Records one execution attempt of the task's schedule row, whatever its outcome, at the
  // database's current moment. Logs only "-Tentativa: <n>;" (n = Tentativas + 1), leaves
  // the task unchanged, and lets database errors reach the caller.
  void AdicionarTentativaExecucao(TTarefa& FTarefa);

 protected:
  TConnection& ConDADOS();
  // The server computer's identifier (the highest when several claim it), 0 when none.
  int IdEquipamentoServidor();
  // The TAREFA row's identifier of the kind, 0 when there is none.
  int IdTarefa(TTipoTarefa FTipoTarefa);
  TDateTime MomentoPadrao(TComando FComando, const LogScope& log);
  // Inserts one parameter row; valorSql is the value as it stands in the statement, a
  // ":NAME" marker when the value travels in marcados.
  bool RegistraParametro(const std::string& metodo, const std::string& coluna, int FIdAgendamento,
                         const std::string& FParametro, const std::string& valorLog, const std::string& valorSql,
                         const std::vector<TValue>& marcados = {});
};
