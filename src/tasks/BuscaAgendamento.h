#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "schedule/UnitTarefa.Tipos.h"
#include "session/db/TValue.h"

// The look-up of a schedule row already written: the computer's rows of one task kind,
// command and schedule kind, narrowed by conditions on the row and on its parameters.
// Parameter values travel bound, never inside the statement.
class TBuscaAgendamento {
 public:
  TBuscaAgendamento(TTipoTarefa tipo, TComando comando, TTipoAgendamento agendamento)
      : FTipo(tipo), FComando(comando), FAgendamento(agendamento) {}

  // A condition of the statement's own, as it stands ("AND   (...) ").
  TBuscaAgendamento& Condicao(const std::string& sql);
  // The row's parameter of that name holds the value.
  TBuscaAgendamento& ParametroTexto(const std::string& nome, const std::string& valor);
  TBuscaAgendamento& ParametroInteiro(const std::string& nome, int valor);
  TBuscaAgendamento& ParametroData(const std::string& nome, TDateTime valor);

  // The statement for the computer's rows, with ":Pn" markers for Valores().
  std::string Sql(int idEquipamento) const;
  const std::vector<TValue>& Valores() const { return FValores; }

 private:
  TBuscaAgendamento& Parametro(const std::string& coluna, const std::string& nome, TValue valor);

  TTipoTarefa FTipo;
  TComando FComando;
  TTipoAgendamento FAgendamento;
  std::string FCondicoes;
  std::vector<TValue> FValores;
};
