// The execution step of the tick: picks one due backup row of this computer, loads it and
// its parameters into a task, and has the task module run it.
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "service/RunSummary.h"
#include "service/UnitService.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/db/TValue.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// Today's rows of this computer not yet executed, of the backup kind, whose attempts are
// below 3 for every whole hour since the last attempt (or the scheduled moment) plus one.
std::string SelecaoPendente(int idEquipamento) {
  return "SELECT FIRST 1 * FROM VIEW_GRID_AGENDAMENTO WHERE (EXECUCAO IS NULL) AND   (CAST(AGENDAMENTO AS DATE) = "
         "CURRENT_DATE) AND   (ID_EQUIPAMENTO = " +
         std::to_string(idEquipamento) + ") " +
         "AND   (COALESCE(TENTATIVAS,0) < ((1+TRUNC(DATEDIFF(MINUTE,COALESCE(TENTATIVA,AGENDAMENTO),CURRENT_TIMESTAMP)/"
         "60))*3)) " +
         "AND   (TIPO_TAREFA = " + QuotedStr(TipoTarefaToStr(ttaBackup)) + ") " + "ORDER BY AGENDAMENTO ASC; ";
}

std::string Ordinal(int value, const std::string& text) { return std::to_string(value) + " " + text; }

}  // namespace

void TTirselBackup::CarregaTarefa(TTarefa& tarefa) {
  const LogScope::Writer log = Gate();
  const std::string tipoTarefa = CdsExecAgendamento.FieldByName("TIPO_TAREFA").AsString();
  tarefa.SetId(CdsExecAgendamento.FieldByName("ID_TAREFA").AsInteger());
  tarefa.SetTpTarefa(StrToTipoTarefa(tipoTarefa));
  tarefa.SetNome(CdsExecAgendamento.FieldByName("TAREFA").AsString());
  log(ValueLine("FTarefa.Id", std::to_string(tarefa.Id())));
  log(ValueLine("FTarefa.TpTarefa", Ordinal(tarefa.TpTarefa(), tipoTarefa)));
  log(ValueLine("FTarefa.Nome", tarefa.Nome()));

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
  log(ValueLine("FTarefa.Agendamento.Id", std::to_string(agendamento.Id())));
  log(ValueLine("FTarefa.Agendamento.TpAgendamento", Ordinal(agendamento.TpAgendamento(), tipo)));
  log(ValueLine("FTarefa.Agendamento.Comando", Ordinal(agendamento.Comando(), comando)));
  log(ValueLine("FTarefa.Agendamento.Descricao", agendamento.Descricao()));
  log(ValueLine("FTarefa.Agendamento.Agendamento", FormatDataHora(agendamento.Agendamento())));
  log(ValueLine("FTarefa.Agendamento.Tentativas", std::to_string(agendamento.Tentativas())));

  for (CdsAgendParametro.First(); !CdsAgendParametro.Eof(); CdsAgendParametro.Next()) {
    TParametro parametro;
    parametro.Nome = CdsAgendParametro.FieldByName("NOME").AsString();
    if (parametro.Nome.find_first_not_of(' ') == std::string::npos) continue;
    parametro.vString = CdsAgendParametro.FieldByName("VSTRING").AsString();
    parametro.vFloat = CdsAgendParametro.FieldByName("VFLOAT").AsFloat();
    parametro.vInteger = CdsAgendParametro.FieldByName("VINTEGER").AsInteger();
    parametro.vDate = CdsAgendParametro.FieldByName("VDATE").AsDateTime();
    parametro.vTime = CdsAgendParametro.FieldByName("VTIME").AsDateTime();
    parametro.vDateTime = CdsAgendParametro.FieldByName("VDATETIME").AsDateTime();
    agendamento.AdicionaParametro(parametro);
    log(ValueLine("FParametro.Nome", parametro.Nome));
    log(ValueLine("FParametro.vString", parametro.vString));
    log(ValueLine("FParametro.vFloat", FloatToStr(parametro.vFloat)));
    log(ValueLine("FParametro.vInteger", std::to_string(parametro.vInteger)));
    log(ValueLine("FParametro.vDate", FormatData(parametro.vDate)));
    log(ValueLine("FParametro.vTime", FormatHora(parametro.vTime)));
    log(ValueLine("FParametro.vDateTime", FormatDataHora(parametro.vDateTime)));
  }
}

bool TTirselBackup::ExecutaTarefa(int FIdTarefa) {
  LogScope log(FName, "ExecutaTarefa", Gate());
  bool executada = false;
  try {
    log.Value("FIdTarefa", FIdTarefa);
    SetHoraExecucao(Now());
    log.Verifica("Tarefa à ser executada");
    if (FIdTarefa != 0) {
      SelectSQL(CdsExecAgendamento, QryExecAgendamento,
                "SELECT * FROM VIEW_GRID_AGENDAMENTO WHERE ID_AGENDAMENTO = " + std::to_string(FIdTarefa) + "; ");
      if (CdsExecAgendamento.IsEmpty()) {
        log.Line("-Nenhum agendamento encontrado para esta tarefa;");
        return false;
      }
    } else {
      SelectSQL(CdsExecAgendamento, QryExecAgendamento, SelecaoPendente(FSession->Equipamento().EquiptoPC.IdEquipamento));
      if (CdsExecAgendamento.IsEmpty()) {
        log.Line("-Nenhuma tarefa pendente para execução;");
        return false;
      }
      FIdTarefa = CdsExecAgendamento.FieldByName("ID_AGENDAMENTO").AsInteger();
      log.Value("Identificador da tarefa", FIdTarefa);
    }

    // A failed selection is logged by SelectSQL and reads as a row without parameters.
    SelectSQL(CdsAgendParametro, QryAgendParametro,
              "SELECT * FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE ID_AGENDAMENTO = " + std::to_string(FIdTarefa) + "; ");
    log.Prepara("Dados da tarefa");
    {
      // The task and the module end before the result line, which closes the run.
      const auto tarefa = std::make_unique<TTarefa>();
      CarregaTarefa(*tarefa);
      log.Executa("Tarefa agendada");
      log.Value("Tarefa", TipoTarefaToStr(tarefa->TpTarefa()));
      TDataTarefa tarefas(nullptr, FSession.get());
      if (tarefa->TpTarefa() == ttaBackup) {
        const auto inicio = std::chrono::steady_clock::now();
        tarefas.ExecutaAgendamentoBackup(*tarefa);
        executada = true;
        const std::chrono::duration<double> duracao = std::chrono::steady_clock::now() - inicio;
        std::cerr << ResumoLinha(tarefas.Resumo(), duracao.count()) << std::endl;
        FUltimoResumo = ResumoCurto(tarefas.Resumo());
        if (tarefa->Agendamento().Comando() == cmdBackupExecutar)
          FUltimoBackup = FormatDateTime("dd/MM/yyyy hh:mm", Now()) + " " + FUltimoResumo;
      } else {
        log.Line("-Tipo de tarefa dirente do esperado;");
      }
    }
    if (executada) log.Line(FName + ".ExecutaTarefa = OK;");
  } catch (const std::exception& e) {
    log.Error(e.what());
  }
  return executada;
}
