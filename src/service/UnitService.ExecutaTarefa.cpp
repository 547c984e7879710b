// The execution step of the tick: picks one due row of this computer (a backup row first;
// with "TarefaOutrosTiposExecutar" on, then a row of the other kinds), loads it and its
// parameters into a task, and has the task module run it.
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "common/Clock.h"
#include "common/DateTime.h"
#include "runtime/LogLines.h"
#include "service/RunSummary.h"
#include "service/UnitService.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "tasks/CargaAgendamento.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// The kinds other than backup that the task module can execute.
std::vector<TTipoTarefa> OutrosTiposExecutaveis() {
  std::vector<TTipoTarefa> tipos;
  for (int tipo = ttaNenhum + 1; tipo <= ttaEgg; ++tipo)
    if (tipo != ttaBackup && TDataTarefa::ExecutaTipo(static_cast<TTipoTarefa>(tipo)))
      tipos.push_back(static_cast<TTipoTarefa>(tipo));
  return tipos;
}

}  // namespace

bool TTirselBackup::SelecionaPendente(TCargaAgendamento& carga) {
  const int equipamento = FSession->Equipamento().EquiptoPC.IdEquipamento;
  if (carga.SelecionaPendente(equipamento, {ttaBackup})) return true;
  if (!FOutrosTipos) return false;
  // A row whose command its kind does not handle stays pending without an attempt: it is
  // passed over for the rest of the day, so it cannot hold back the rows after it.
  if (DateOf(Now()) != FDiaSemComando) {
    FDiaSemComando = DateOf(Now());
    FSemComando.clear();
  }
  return carga.SelecionaPendente(equipamento, OutrosTiposExecutaveis(), FSemComando);
}

bool TTirselBackup::ExecutaTarefa(int FIdTarefa) {
  LogScope log(FName, "ExecutaTarefa", Gate());
  bool executada = false;
  try {
    log.Value("FIdTarefa", FIdTarefa);
    SetHoraExecucao(Now());
    log.Verifica("Tarefa à ser executada");
    TCargaAgendamento carga(FSession->ConDADOS, Gate());
    if (FIdTarefa != 0) {
      if (!carga.SelecionaPorId(FIdTarefa)) {
        log.Line("-Nenhum agendamento encontrado para esta tarefa;");
        return false;
      }
    } else {
      if (!SelecionaPendente(carga)) {
        log.Line("-Nenhuma tarefa pendente para execução;");
        return false;
      }
      FIdTarefa = carga.IdAgendamento();
      log.Value("Identificador da tarefa", FIdTarefa);
    }

    carga.SelecionaParametros();
    log.Prepara("Dados da tarefa");
    {
      // The task and the module end before the result line, which closes the run.
      const auto tarefa = std::make_unique<TTarefa>();
      carga.Carrega(*tarefa);
      log.Executa("Tarefa agendada");
      log.Value("Tarefa", TipoTarefaToStr(tarefa->TpTarefa()));
      TDataTarefa tarefas(nullptr, FSession.get());
      const bool outroTipo = tarefa->TpTarefa() != ttaBackup;
      if (!outroTipo || (FOutrosTipos && TDataTarefa::ExecutaTipo(tarefa->TpTarefa()))) {
        const auto inicio = std::chrono::steady_clock::now();
        tarefas.ExecutaAgendamento(*tarefa);
        executada = true;
        const std::chrono::duration<double> duracao = std::chrono::steady_clock::now() - inicio;
        std::cerr << ResumoLinha(tarefas.Resumo(), duracao.count()) << std::endl;
        FUltimoResumo = ResumoCurto(tarefas.Resumo());
        if (tarefa->Agendamento().Comando() == cmdBackupExecutar)
          FUltimoBackup = FormatDateTime("dd/MM/yyyy hh:mm", Now()) + " " + FUltimoResumo;
        if (outroTipo && tarefas.Resumo().SemComando) FSemComando.insert(FIdTarefa);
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
