/*
 * Builds the SELECT for schedules of one computer with a fixed task type, command and schedule
 * type, plus conditions added by chained calls. Each Parametro call compares a named schedule
 * parameter's column through a numbered placeholder. FValores keeps the values in the same order,
 * so :P1 is FValores[0], :P2 is FValores[1], and so on. Sql places FCondicoes after the fixed
 * WHERE.
 */
#include "tasks/BuscaAgendamento.h"

#include "common/TextHelpers.h"

TBuscaAgendamento& TBuscaAgendamento::Condicao(const std::string& sql) {
  // The text goes in as is, with no AND or space added, so it needs its own leading AND and
  // trailing space to join the rest as Parametro's conditions do.
  FCondicoes += sql;
  return *this;
}

TBuscaAgendamento& TBuscaAgendamento::Parametro(const std::string& coluna, const std::string& nome, TValue valor) {
  FValores.push_back(std::move(valor));
  // The value is pushed first so that the size gives its number: the first parameter becomes :P1.
  FCondicoes += "AND   ((SELECT prm." + coluna +
                " FROM TAREFA_AGENDAMENTO_PARAMETRO prm WHERE prm.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND prm.NOME = " +
                QuotedStr(nome) + ") = :P" + std::to_string(FValores.size()) + ") ";
  return *this;
}

TBuscaAgendamento& TBuscaAgendamento::ParametroTexto(const std::string& nome, const std::string& valor) {
  return Parametro("VSTRING", nome, valor);
}

TBuscaAgendamento& TBuscaAgendamento::ParametroInteiro(const std::string& nome, int valor) {
  return Parametro("VINTEGER", nome, valor);
}

TBuscaAgendamento& TBuscaAgendamento::ParametroData(const std::string& nome, TDateTime valor) {
  // DateOf drops the time, so only the date is compared.
  return Parametro("VDATE", nome, TValue::FromDateTime(DateOf(valor)));
}

std::string TBuscaAgendamento::Sql(int idEquipamento) const {
  return "SELECT agd.ID_AGENDAMENTO, AGENDAMENTO FROM TAREFA_AGENDAMENTO agd LEFT JOIN TAREFA tar ON tar.ID_TAREFA = "
         "agd.ID_TAREFA WHERE (agd.ID_EQUIPAMENTO = " +
         std::to_string(idEquipamento) + ") AND   (tar.TIPO = " + QuotedStr(TipoTarefaToStr(FTipo)) +
         ") AND   (agd.COMANDO = " + QuotedStr(ComandoToStr(FComando)) +
         ") AND   (agd.TIPO = " + QuotedStr(TipoAgendamentoToStr(FAgendamento)) + ") " + FCondicoes + "; ";
}
