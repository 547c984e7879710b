// The typed parameters of a schedule row: one TAREFA_AGENDAMENTO_PARAMETRO row each.
#include "schedule/UnitTarefa.Agendamento.Data.h"

#include <exception>

#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Formatos.h"
#include "session/UnitDataBase.Utils.h"

// Every typed writer below funnels here: coluna picks the one value column filled, metodo names
// the log scope so each logs under its own name, and valorLog and valorSql let the log show a
// readable value while the statement gets its SQL literal.
bool TDataAgendamento::RegistraParametro(const std::string& metodo, const std::string& coluna, int FIdAgendamento,
                                    const std::string& FParametro, const std::string& valorLog,
                                    const std::string& valorSql, const std::vector<TValue>& marcados) {
  LogScope log(Name(), metodo);
  try {
    log.Value("FIdAgendamento", FIdAgendamento);
    log.Value("FParametro", FParametro);
    log.Value("FValor", valorLog);
    // Column and value go into the text as given; only the fixed column names below reach coluna,
    // and marcados is empty except for the bound text.
    UpdateSQL(ConDADOS(),
              "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, " + coluna + ") VALUES (" +
                  std::to_string(FIdAgendamento) + ", " + QuotedStr(FParametro) + ", " + valorSql + "); ",
              marcados);
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataAgendamento::RegistraAgendamentoParametroString(int FIdAgendamento, const std::string& FParametro,
                                                     const std::string& FValor) {
  // Log and statement both take the text; the statement quotes it inline through QuotedStr.
  return RegistraParametro("RegistraAgendamentoParametroString", "VSTRING", FIdAgendamento, FParametro, FValor,
                           QuotedStr(FValor));
}

bool TDataAgendamento::RegistraAgendamentoParametroInteger(int FIdAgendamento, const std::string& FParametro, int FValor) {
  return RegistraParametro("RegistraAgendamentoParametroInteger", "VINTEGER", FIdAgendamento, FParametro,
                           std::to_string(FValor), std::to_string(FValor));
}

bool TDataAgendamento::RegistraAgendamentoParametroDate(int FIdAgendamento, const std::string& FParametro,
                                                   TDateTime FValor) {
  // SqlDate keeps only day, month and year, so a value at 15:20 on some day is stored as that day
  // alone.
  return RegistraParametro("RegistraAgendamentoParametroDate", "VDATE", FIdAgendamento, FParametro,
                           FormatData(FValor), SqlDate(FValor));
}

bool TDataAgendamento::RegistraAgendamentoParametroTime(int FIdAgendamento, const std::string& FParametro,
                                                   TDateTime FValor) {
  // Only hh:mm:ss.zzz reaches the statement; the date of FValor is dropped.
  return RegistraParametro("RegistraAgendamentoParametroTime", "VTIME", FIdAgendamento, FParametro,
                           FormatHora(FValor), SqlTime(FValor));
}

bool TDataAgendamento::RegistraAgendamentoParametroDateTime(int FIdAgendamento, const std::string& FParametro,
                                                       TDateTime FValor) {
  // Both date and time, to the millisecond, go in as one TIMESTAMP literal.
  return RegistraParametro("RegistraAgendamentoParametroDateTime", "VDATETIME", FIdAgendamento, FParametro,
                           FormatDataHora(FValor), SqlTimestamp(FValor));
}

// The log still gets the whole text through valorLog; only the statement uses the marker, matched
// by the single TValue.
bool TDataAgendamento::RegistraAgendamentoParametroText(int FIdAgendamento, const std::string& FParametro,
                                                   const std::string& FValor) {
  // Bound rather than quoted: the engine refuses string literals over 64 KB, and a long
  // text is what this column is for.
  return RegistraParametro("RegistraAgendamentoParametroText", "VTEXT", FIdAgendamento, FParametro, FValor, ":VTEXT",
                           {TValue(FValor)});
}
