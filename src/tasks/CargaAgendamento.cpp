/*
 * Selects one schedule row from VIEW_GRID_AGENDAMENTO into CdsExecAgendamento, either by
 * identifier or as the computer's earliest due row among the given kinds. SelecionaParametros then
 * reads that row's parameter rows into CdsAgendParametro, and Carrega copies both into a TTarefa.
 * The calls must go in that order: IdAgendamento, Execucao, SelecionaParametros and Carrega all
 * read the row left current by the last selection, and Carrega walks whichever parameter rows were
 * read last. Every value Carrega sets is also written as a line through Log.
 */
#include "tasks/CargaAgendamento.h"

#include "common/DateTime.h"
#include "runtime/Log.h"
#include "common/TextHelpers.h"
#include "schedule/UnitTarefa.Tipos.h"
#include "session/UnitDataBase.Utils.h"

namespace {

// Joins an enum's number and its stored text for the log, so value 2 with text "abc" gives "2
// abc".
std::string Ordinal(int value, const std::string& text) { return std::to_string(value) + " " + text; }

// One kind gives an equality and several give an IN list, each name quoted with QuotedStr. An
// empty vector would give "IN ()", which is why SelecionaPendente returns before calling this.
std::string CondicaoTipos(const std::vector<TTipoTarefa>& tipos) {
  if (tipos.size() == 1) return "AND   (TIPO_TAREFA = " + QuotedStr(TipoTarefaToStr(tipos.front())) + ") ";
  std::string lista;
  for (const TTipoTarefa tipo : tipos) {
    if (!lista.empty()) lista += ", ";
    lista += QuotedStr(TipoTarefaToStr(tipo));
  }
  return "AND   (TIPO_TAREFA IN (" + lista + ")) ";
}

// An empty set adds nothing. Otherwise the ids come in the set's ascending order, so {7, 3} gives
// "AND   (ID_AGENDAMENTO NOT IN (3, 7)) ". They are plain integers, so no quoting is needed.
std::string CondicaoIgnorados(const std::set<int>& ignorados) {
  if (ignorados.empty()) return {};
  std::string lista;
  for (const int id : ignorados) {
    if (!lista.empty()) lista += ", ";
    lista += std::to_string(id);
  }
  return "AND   (ID_AGENDAMENTO NOT IN (" + lista + ")) ";
}

}  // namespace

// Both queries use the borrowed connection; the row sets were already bound to their queries when
// the members were constructed.
TCargaAgendamento::TCargaAgendamento(TConnection& conexao, LogScope::Writer log) : FLog(std::move(log)) {
  QryExecAgendamento.SetConnection(&conexao);
  QryAgendParametro.SetConnection(&conexao);
}

// An empty writer falls back to the global AdicionaLog, so every line goes somewhere.
void TCargaAgendamento::Log(const std::string& linha) const {
  if (FLog)
    FLog(linha);
  else
    AdicionaLog(linha);
}

bool TCargaAgendamento::SelecionaPorId(int idAgendamento) {
  SelectSQL(CdsExecAgendamento, QryExecAgendamento,
            "SELECT * FROM VIEW_GRID_AGENDAMENTO WHERE ID_AGENDAMENTO = " + std::to_string(idAgendamento) + "; ");
  return !CdsExecAgendamento.IsEmpty();
}

bool TCargaAgendamento::SelecionaPendente(int idEquipamento, const std::vector<TTipoTarefa>& tipos,
                                          const std::set<int>& ignorados) {
  // With no kinds no row can match, and the kind condition would be an empty IN list.
  if (tipos.empty()) return false;
  // The allowed attempts grow with time: TENTATIVAS must be below 3 × (1 + whole hours since
  // TENTATIVA, or since AGENDAMENTO before any attempt). For example, a last attempt 130 minutes
  // ago gives 130/60 truncated to 2, so the limit is (1+2)*3 = 9; a row with 8 attempts is picked
  // and one with 9 is not. FIRST 1 with ORDER BY AGENDAMENTO takes the earliest scheduled row.
  SelectSQL(CdsExecAgendamento, QryExecAgendamento,
            "SELECT FIRST 1 * FROM VIEW_GRID_AGENDAMENTO WHERE (EXECUCAO IS NULL) AND   (CAST(AGENDAMENTO AS DATE) = "
            "CURRENT_DATE) AND   (ID_EQUIPAMENTO = " +
                std::to_string(idEquipamento) + ") " +
                "AND   (COALESCE(TENTATIVAS,0) < "
                "((1+TRUNC(DATEDIFF(MINUTE,COALESCE(TENTATIVA,AGENDAMENTO),CURRENT_TIMESTAMP)/60))*3)) " +
                CondicaoTipos(tipos) + CondicaoIgnorados(ignorados) + "ORDER BY AGENDAMENTO ASC; ");
  return !CdsExecAgendamento.IsEmpty();
}

// Uses the identifier of the currently selected row, so it belongs after a successful selection.
// The result replaces the parameter rows read before.
void TCargaAgendamento::SelecionaParametros() {
  SelectSQL(CdsAgendParametro, QryAgendParametro,
            "SELECT * FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE ID_AGENDAMENTO = " + std::to_string(IdAgendamento()) +
                "; ");
}

int TCargaAgendamento::IdAgendamento() { return CdsExecAgendamento.FieldByName("ID_AGENDAMENTO").AsInteger(); }

TDateTime TCargaAgendamento::Execucao() {
  const TField& execucao = CdsExecAgendamento.FieldByName("EXECUCAO");
  // A null EXECUCAO maps to 0, which callers read as still pending.
  return execucao.IsNull() ? 0 : execucao.AsDateTime();
}

// Fills the task fields, then the schedule fields, then one TParametro per parameter row. The
// kind, command and schedule kind are stored as text and converted with the StrTo functions, and
// the log shows each as number and text.
void TCargaAgendamento::Carrega(TTarefa& tarefa) {
  const std::string tipoTarefa = CdsExecAgendamento.FieldByName("TIPO_TAREFA").AsString();
  tarefa.SetId(CdsExecAgendamento.FieldByName("ID_TAREFA").AsInteger());
  tarefa.SetTpTarefa(StrToTipoTarefa(tipoTarefa));
  tarefa.SetNome(CdsExecAgendamento.FieldByName("TAREFA").AsString());
  Log(ValueLine("FTarefa.Id", std::to_string(tarefa.Id())));
  Log(ValueLine("FTarefa.TpTarefa", Ordinal(tarefa.TpTarefa(), tipoTarefa)));
  Log(ValueLine("FTarefa.Nome", tarefa.Nome()));

  Log(StepLine("Prepara", "Dados do agendamento"));
  TAgendamento& agendamento = tarefa.Agendamento();
  const std::string tipo = CdsExecAgendamento.FieldByName("TIPO").AsString();
  const std::string comando = CdsExecAgendamento.FieldByName("COMANDO").AsString();
  agendamento.SetId(CdsExecAgendamento.FieldByName("ID_AGENDAMENTO").AsInteger());
  agendamento.SetTpAgendamento(StrToTipoAgendamento(tipo));
  agendamento.SetComando(StrToComando(comando));
  agendamento.SetDescricao(CdsExecAgendamento.FieldByName("DESCRICAO").AsString());
  agendamento.SetAgendamento(CdsExecAgendamento.FieldByName("AGENDAMENTO").AsDateTime());
  agendamento.SetTentativas(CdsExecAgendamento.FieldByName("TENTATIVAS").AsInteger());
  Log(ValueLine("FTarefa.Agendamento.Id", std::to_string(agendamento.Id())));
  Log(ValueLine("FTarefa.Agendamento.TpAgendamento", Ordinal(agendamento.TpAgendamento(), tipo)));
  Log(ValueLine("FTarefa.Agendamento.Comando", Ordinal(agendamento.Comando(), comando)));
  Log(ValueLine("FTarefa.Agendamento.Descricao", agendamento.Descricao()));
  Log(ValueLine("FTarefa.Agendamento.Agendamento", FormatDataHora(agendamento.Agendamento())));
  Log(ValueLine("FTarefa.Agendamento.Tentativas", std::to_string(agendamento.Tentativas())));
  // Walks from the first parameter row. Every row with a real name is added with all six typed
  // values, whichever of them the parameter actually uses.
  for (CdsAgendParametro.First(); !CdsAgendParametro.Eof(); CdsAgendParametro.Next()) {
    TParametro parametro;
    parametro.Nome = CdsAgendParametro.FieldByName("NOME").AsString();
    // A name that is empty or only spaces marks a row that is skipped, and nothing is logged for
    // it.
    if (parametro.Nome.find_first_not_of(' ') == std::string::npos) continue;
    parametro.vString = CdsAgendParametro.FieldByName("VSTRING").AsString();
    parametro.vFloat = CdsAgendParametro.FieldByName("VFLOAT").AsFloat();
    parametro.vInteger = CdsAgendParametro.FieldByName("VINTEGER").AsInteger();
    parametro.vDate = CdsAgendParametro.FieldByName("VDATE").AsDateTime();
    parametro.vTime = CdsAgendParametro.FieldByName("VTIME").AsDateTime();
    parametro.vDateTime = CdsAgendParametro.FieldByName("VDATETIME").AsDateTime();
    agendamento.AdicionaParametro(parametro);
    Log(ValueLine("FParametro.Nome", parametro.Nome));
    Log(ValueLine("FParametro.vString", parametro.vString));
    Log(ValueLine("FParametro.vFloat", FloatToStr(parametro.vFloat)));
    Log(ValueLine("FParametro.vInteger", std::to_string(parametro.vInteger)));
    Log(ValueLine("FParametro.vDate", FormatData(parametro.vDate)));
    Log(ValueLine("FParametro.vTime", FormatHora(parametro.vTime)));
    Log(ValueLine("FParametro.vDateTime", FormatDataHora(parametro.vDateTime)));
  }
}
