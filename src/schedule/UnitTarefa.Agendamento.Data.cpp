// The schedule rows of the task module: registering one and asking whether one exists.
#include "schedule/UnitTarefa.Agendamento.Data.h"

#include <cctype>
#include <cstdint>
#include <exception>

#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "schedule/UnitTarefa.Formatos.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// A piece of the HHMM default time: its number, or 0 when it is missing or not digits.
int NumeroDoTrecho(const std::string& texto, std::size_t inicio) {
  // A start at or past the end gives 0, so a short value such as "9" reads as hour 9, minute 0,
  // and stoi never gets an empty piece.
  if (inicio >= texto.size()) return 0;
  const std::string trecho = texto.substr(inicio, 2);
  for (unsigned char c : trecho)
    if (!std::isdigit(c)) return 0;
  return std::stoi(trecho);
}

}  // namespace

TDataAgendamento::TDataAgendamento(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataTarefa", owner, session) {}

TConnection& TDataAgendamento::ConDADOS() { return Sessao().ConDADOS; }

int TDataAgendamento::IdEquipamentoServidor() { return Sessao().Aux().IdEquipamentoPCServidor(); }

// Looks the kind up by its text form; 0 when no row matches, which RegistraAgendamento takes as
// the cue to create it and ExisteAgendamento as no schedule.
int TDataAgendamento::IdTarefa(TTipoTarefa FTipoTarefa) {
  const auto query =
      SelectSQL(ConDADOS(), "SELECT ID_TAREFA FROM TAREFA WHERE TIPO = " + QuotedStr(TipoTarefaToStr(FTipoTarefa)) + "; ");
  return query->IsEmpty() ? 0 : query->FieldByName("ID_TAREFA").AsInteger();
}

// The attempt row starts unfinished (FINALIZADA 0) and takes the database's clock, not the
// caller's; nothing here closes it or raises Tentativas.
void TDataAgendamento::AdicionarTentativaExecucao(TTarefa& FTarefa) {
  AdicionaLog(StepLine("Tentativa", std::to_string(FTarefa.Agendamento().Tentativas() + 1)));
  UpdateSQL(ConDADOS(), "INSERT INTO TAREFA_AGENDAMENTO_EXECUCAO (ID_AGENDAMENTO,DATAHORA,FINALIZADA) VALUES (" +
                            std::to_string(FTarefa.Agendamento().Id()) + ",CURRENT_TIMESTAMP,0); ");
}

TDateTime TDataAgendamento::MomentoPadrao(TComando FComando, const LogScope& log) {
  // The parameter name carries the command's numeric value, e.g. command 5 reads
  // "TarefaAgendamentoHoraComando5"; a missing parameter reads as "0".
  const std::string nome = "TarefaAgendamentoHoraComando" + std::to_string(static_cast<int>(FComando));
  const std::string valor = Sessao().Parametros().Parametro(nome, TValue("0")).AsString();
  log.Value(nome, valor);
  const TDateTime agora = Now();
  // "0" means no default time, so the moment is now.
  if (valor == "0") return agora;
  // HHMM split into hours and minutes: "0930" gives 9*60+30 = 570 minutes, added to Date() in
  // milliseconds to reach 09:30.
  const std::int64_t minutos = NumeroDoTrecho(valor, 0) * 60 + NumeroDoTrecho(valor, 2);
  const TDateTime hora = MillisecondsToDateTime(DateTimeToMilliseconds(Date()) + minutos * 60000);
  // A default time already passed yields now, never a past moment: at 10:00 with "0930" the result
  // is 10:00; at 08:00 it is 09:30.
  return agora > hora ? agora : hora;
}

bool TDataAgendamento::RegistraAgendamento(int& FIdAgendamento, int FIdEquipamento, TTipoTarefa FTipoTarefa,
                                      TTipoAgendamento FTipoAgendamento, TComando FComando, TDateTime FAgendamento,
                                      TDateTime FExecucao) {
  LogScope log(Name(), "RegistraAgendamento");
  try {
    log.Value("FIdAgendamento", FIdAgendamento);
    log.Value("FIdEquipamento", FIdEquipamento);
    log.Value("FTipoTarefa", TipoTarefaToStr(FTipoTarefa));
    log.Value("FTipoAgendamento", TipoAgendamentoToStr(FTipoAgendamento));
    log.Value("FComando", ComandoToStr(FComando));
    log.Value("FAgendamento", FormatDataAsHora(FAgendamento));
    log.Value("FExecucao", FormatDataAsHora(FExecucao));

    log.Verifica("Data do agendamento");
    // Only exactly 0 asks for the default moment; any other value, even a negative one, is used as
    // given.
    const TDateTime momento = FAgendamento == 0 ? MomentoPadrao(FComando, log) : FAgendamento;
    log.Value("Agendado", FormatData(momento));

    log.Verifica("Equipamento");
    // The parameter is a copy, so only this row and its duplicate check see the server's
    // identifier; it is 0 when no computer is registered as server.
    if (FIdEquipamento <= 0) FIdEquipamento = IdEquipamentoServidor();

    log.Verifica("Execução");
    const bool executado = FExecucao > 0;
    if (executado) log.Value("Execução", FormatData(FExecucao));

    log.Verifica("Tipo de tarefa");
    int idTarefa = IdTarefa(FTipoTarefa);
    if (idTarefa != 0) {
      log.Value("Identificador da tarefa", idTarefa);
    } else {
      log.Line("-Registrar tipo de tarefa;");
      // Inserts the kind's TAREFA row, then looks it up again instead of trusting the insert; when
      // it is still not found this returns false with no schedule row, though the TAREFA insert
      // stays committed.
      UpdateSQL(ConDADOS(), "INSERT INTO TAREFA (TIPO, NOME) VALUES (" + QuotedStr(TipoTarefaToStr(FTipoTarefa)) +
                                ", " + QuotedStr(DescricaoFromTipoTarefa(FTipoTarefa)) + "); ");
      idTarefa = IdTarefa(FTipoTarefa);
      if (idTarefa == 0) {
        log.Line("-Não foi possível registrar a tarefa;");
        return false;
      }
      log.Value("Identificador da tarefa", idTarefa);
      log.Line("-Tarefa registrada com sucesso;");
    }

    const std::string equipamento = std::to_string(FIdEquipamento);
    const std::string tarefa = std::to_string(idTarefa);
    const std::string tipo = QuotedStr(TipoAgendamentoToStr(FTipoAgendamento));
    const std::string comando = QuotedStr(ComandoToStr(FComando));

    // Only the number check of WhatsApp is queued by several writers for the same moment;
    // the writers of every other command look for their rows beforehand.
    log.Verifica("Duplicidade de agendamento");
    if (FComando == cmdApiWhatsappChecarNumero) {
      // Matches every identifying column and the exact moment, so the same command queued for
      // another moment becomes a new row.
      const auto existente =
          SelectSQL(ConDADOS(), "SELECT ID_AGENDAMENTO FROM TAREFA_AGENDAMENTO WHERE (ID_EQUIPAMENTO = " + equipamento +
                                    ") AND   (ID_TAREFA = " + tarefa + ") AND   (TIPO = " + tipo +
                                    ") AND   (COMANDO = " + comando + ") AND   (AGENDAMENTO = " +
                                    SqlTimestamp(momento) + "); ");
      if (!existente->IsEmpty()) {
        log.Line("-Agendamento já existente;");
        log.Result("Sim");
        // Counts as success, and FIdAgendamento keeps whatever the caller passed in.
        return true;
      }
    }

    log.Executa("Registro do agendamento");
    // The identifier is taken before the insert, so when the insert throws the caller still holds
    // it although no row carries it.
    FIdAgendamento = static_cast<int>(NovoID(ConDADOS(), "GEN_ID_AGENDAMENTO", 1));
    // Values are spliced as text: tipo, comando and the description through QuotedStr, numbers and
    // timestamps as literals, and EXECUCAO NULL when not executed.
    UpdateSQL(ConDADOS(),
              "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, DESCRICAO, "
              "AGENDAMENTO, EXECUCAO) VALUES (" +
                  std::to_string(FIdAgendamento) + ", " + equipamento + ", " + tarefa + ", " + tipo + ", " + comando +
                  ", " + QuotedStr(DescricaoFromComando(FComando)) + ", " + SqlTimestamp(momento) + ", " +
                  (executado ? SqlTimestamp(FExecucao) : std::string("NULL")) + ");");
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataAgendamento::ExisteAgendamento(int FIdEquipamento, TTipoTarefa FTipoTarefa, TTipoAgendamento FTipoAgendamento,
                                    TComando FComando) {
  LogScope log(Name(), "ExisteAgendamento");
  try {
    log.Value("FIdEquipamento", FIdEquipamento);
    log.Value("FTipoTarefa", TipoTarefaToStr(FTipoTarefa));
    log.Value("FTipoAgendamento", TipoAgendamentoToStr(FTipoAgendamento));
    log.Value("FComando", ComandoToStr(FComando));

    log.Verifica("Equipamento");
    // Same server fallback as RegistraAgendamento, so both compare against the same computer.
    if (FIdEquipamento <= 0) FIdEquipamento = IdEquipamentoServidor();

    log.Verifica("Tipo de tarefa");
    const int idTarefa = IdTarefa(FTipoTarefa);
    // A kind never registered cannot have rows; this returns before any result line is logged.
    if (idTarefa == 0) return false;
    log.Value("Identificador da tarefa", idTarefa);

    log.Verifica("Duplicidade de agendamento");
    // Unlike the duplicate check in RegistraAgendamento, there is no moment or execution filter:
    // any matching row counts.
    const auto linhas =
        SelectSQL(ConDADOS(), "SELECT ID_AGENDAMENTO FROM TAREFA_AGENDAMENTO WHERE (ID_EQUIPAMENTO = " +
                                  std::to_string(FIdEquipamento) + ") AND   (ID_TAREFA = " + std::to_string(idTarefa) +
                                  ") AND   (TIPO = " + QuotedStr(TipoAgendamentoToStr(FTipoAgendamento)) +
                                  ") AND   (COMANDO = " + QuotedStr(ComandoToStr(FComando)) + "); ");
    const bool existe = !linhas->IsEmpty();
    if (existe) log.Line("-Agendamento já existente;");
    log.Result(existe ? "Sim" : "Não");
    return existe;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
