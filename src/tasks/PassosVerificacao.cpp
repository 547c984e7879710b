/*
 * Gives the verification operations the checks and writes they chain. Each check logs its heading
 * and, when it fails, a stop line, then answers false so the operation can return early. The
 * marker helpers read and write SISTEMA_REGISTRO. The row helpers run a TBuscaAgendamento for this
 * computer or write a row through the task module. The computer's identifier is read from the
 * session once, at construction, and every look-up and write uses it.
 */
#include "tasks/PassosVerificacao.h"

#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Formatos.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/UnitTarefa.Data.h"

// FIdEquipamento's initializer reads FSessao, which works because FSessao is declared, and so
// initialized, before it.
TPassosVerificacao::TPassosVerificacao(TDataTarefa& tarefa, TDataSession& sessao, const LogScope& log)
    : FTarefa(tarefa),
      FSessao(sessao),
      FLog(log),
      FIdEquipamento(FSessao.Equipamento().EquiptoPC.IdEquipamento) {}

bool TPassosVerificacao::Habilitada(const std::string& parametro, int padrao, int exigido) {
  FLog.Verifica("Parâmetro");
  // The parameter is read as an integer with padrao as its default, so with the defaults 1 and 1
  // an unset switch counts as on.
  if (FSessao.Parametros().Parametro(parametro, padrao).AsInteger() == exigido) return true;
  FLog.Line("-Verificação da tarefa desativada;");
  return false;
}

bool TPassosVerificacao::Servidor() {
  FLog.Verifica("Equipamento");
  if (FSessao.Equipamento().EquiptoPC.Servidor) return true;
  FLog.Line("-Verificação executada somente pelo equipamento central;");
  return false;
}

bool TPassosVerificacao::MarcadorExiste(const std::vector<std::string>& marcadores) {
  std::string condicoes;
  std::vector<TValue> valores;
  for (const std::string& marcador : marcadores) {
    valores.emplace_back(marcador);
    // Each marker is bound as :M1, :M2 and so on, joined with OR: two markers give "(REGISTRO LIKE
    // :M1) OR    (REGISTRO LIKE :M2)".
    const std::string condicao = "(REGISTRO LIKE :M" + std::to_string(valores.size()) + ")";
    condicoes += condicoes.empty() ? condicao : " OR    " + condicao;
  }
  return !SelectSQL(FSessao.ConDADOS, "SELECT REGISTRO FROM SISTEMA_REGISTRO WHERE " + condicoes + "; ", valores)
              ->IsEmpty();
}

void TPassosVerificacao::GravaMarcador(const std::string& marcador) {
  UpdateSQL(FSessao.ConDADOS, "INSERT INTO SISTEMA_REGISTRO (REGISTRO) VALUES (:REGISTRO); ", {TValue(marcador)});
}

bool TPassosVerificacao::VerificadaHoje(const std::string& marcadorDia) {
  FLog.Line("-Verifica registro de tarefa para o dia;");
  if (!MarcadorExiste({marcadorDia})) return false;
  FLog.Line("-Verificação de tarefa já executada para o dia;");
  return true;
}

void TPassosVerificacao::RegistraVerificacao(const std::string& marcadorDia) {
  FLog.Line("-Registra verificação;");
  GravaMarcador(marcadorDia);
}

int TPassosVerificacao::Existente(const TBuscaAgendamento& busca) {
  const auto existente = SelectSQL(FSessao.ConDADOS, busca.Sql(FIdEquipamento), busca.Valores());
  if (existente->IsEmpty()) return 0;
  const int id = existente->FieldByName("ID_AGENDAMENTO").AsInteger();
  FLog.Line("-Agendamento já existente;");
  FLog.Value("Identificador do agendamento", id);
  return id;
}

// The look-up is taken by value, so adding today's condition leaves the caller's look-up
// unchanged.
int TPassosVerificacao::ExistenteHoje(TBuscaAgendamento busca) {
  busca.Condicao("AND   (CAST(agd.AGENDAMENTO AS DATE) = CURRENT_DATE) ");
  const auto existente = SelectSQL(FSessao.ConDADOS, busca.Sql(FIdEquipamento), busca.Valores());
  if (existente->IsEmpty()) return 0;
  const int id = existente->FieldByName("ID_AGENDAMENTO").AsInteger();
  FLog.Line("-Agendamento já existente;");
  FLog.Value("Identificador do agendamento", id);
  FLog.Line("-Diário: " + FormatDataAsHora(existente->FieldByName("AGENDAMENTO").AsDateTime()) + " (existente);");
  return id;
}

bool TPassosVerificacao::Registra(int& id, TTipoTarefa tipo, TTipoAgendamento agendamento, TComando comando,
                                  TDateTime momento) {
  return FTarefa.RegistraAgendamento(id, FIdEquipamento, tipo, agendamento, comando, momento, 0);
}
