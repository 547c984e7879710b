/*
 * Runs the task driver's two operations, each inside a block that holds a log scope and a command
 * session of its own. Inicia starts the session or reports why it could not, and the operation
 * runs on a TDataTarefa built over that session. Only after the block closes does Conclui print
 * the outcome line and the log path. Early refusals log, write a reason to err and return 1 from
 * inside the block.
 */
#include "driver/TarefaDriver.h"

#include <exception>
#include <memory>

#include "common/Clock.h"
#include "common/DateTime.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "session/SessaoDoComando.h"
#include "tasks/CargaAgendamento.h"
#include "tasks/ScheduleClaim.h"
#include "tasks/UnitTarefa.Data.h"
#include "tasks/VerificacoesOutrosTipos.h"

namespace {

const char* const kNome = "TirselTarefa";

int Conclui(bool ok, const std::string& oQue, std::ostream& out) {
  // The log path printed is the file ArquivoLog names for the current time.
  out << kNome << ": " << (ok ? "OK " : "FALHA ") << oQue << "\n" << "Log: " << ArquivoLog(Now()) << "\n";
  return ok ? 0 : 1;
}

// Empty when the session reached the data database; else why not, told on err.
bool Inicia(SessaoDoComando& comando, const LogScope& log, std::ostream& err) {
  // IniciaAguardando answers an empty cause when the session started; any other text is both
  // logged and printed.
  const std::string causa = comando.IniciaAguardando();
  if (causa.empty()) return true;
  log.Error(causa);
  err << kNome << ": " << causa << "\n";
  return false;
}

}  // namespace

int ExecutaVerificacao(const std::string& tipo, std::ostream& out, std::ostream& err) {
  bool ok = false;
  {
    LogScope log(kNome, "VerificaTarefas" + tipo);
    SessaoDoComando comando;
    if (!Inicia(comando, log, err)) return 1;
    for (const TVerificacaoTipo& verificacao : VerificacoesOutrosTipos()) {
      // Names are compared exactly, since the switch parser already rewrote the kind as the list
      // writes it. A name that matches no entry leaves ok false, so the run ends as FALHA with
      // status 1.
      if (verificacao.Nome != tipo) continue;
      if (!verificacao.Operacao) {
        log.Line("-Verificação indisponível nesta versão;");
        err << kNome << ": a verificação " << tipo << " não está disponível nesta versão\n";
        return 1;
      }
      TDataTarefa tarefas(nullptr, &comando.Sessao());
      // Operacao is a pointer to a TDataTarefa member, called on this object built over the
      // driver's session.
      ok = (tarefas.*verificacao.Operacao)();
    }
  }
  return Conclui(ok, "VerificaTarefas" + tipo, out);
}

int ExecutaAgendamentoPeloId(int idAgendamento, bool forcar, std::ostream& out, std::ostream& err) {
  bool ok = false;
  std::string comandoTexto;
  {
    LogScope log(kNome, "ExecutaAgendamento");
    log.Value("FIdAgendamento", idAgendamento);
    SessaoDoComando comando;
    if (!Inicia(comando, log, err)) return 1;
    TDataSession& sessao = comando.Sessao();
    // The claim is keyed by the data database's name and held by this object until the block
    // closes, so it covers both loading and running the row.
    const LockFile claim = ClaimSchedule(sessao.ConDADOS.Params().Value("Database"));
    if (claim.State() == LockFile::TState::Busy) {
      log.Line("-Agenda em uso por outro processo = " + claim.Path() + ";");
      err << kNome << ": agenda em uso por outro processo (" << claim.Path() << "); tente de novo\n";
      return 1;
    }
    TCargaAgendamento carga(sessao.ConDADOS, {});
    if (!carga.SelecionaPorId(idAgendamento)) {
      log.Line("-Nenhum agendamento encontrado para esta tarefa;");
      err << kNome << ": agendamento " << idAgendamento << " não encontrado\n";
      return 1;
    }
    // A second run repeats the row's effects: a notification row, say, writes its
    // notification and its customer's message again.
    if (const TDateTime execucao = carga.Execucao(); execucao != 0) {
      const std::string quando = FormatDataHora(execucao);
      if (!forcar) {
        log.Line("-Agendamento já executado em " + quando + ";");
        err << kNome << ": o agendamento " << idAgendamento << " já foi executado em " << quando
            << "; para executá-lo de novo use -FORCAR\n";
        return 1;
      }
      log.Line("-Agendamento já executado em " + quando + "; executado de novo por -FORCAR;");
    }
    carga.SelecionaParametros();
    const auto tarefa = std::make_unique<TTarefa>();
    carga.Carrega(*tarefa);
    // Taken before the run and kept outside the block so that the outcome line can name the row's
    // command.
    comandoTexto = ComandoToStr(tarefa->Agendamento().Comando());
    if (!TDataTarefa::ExecutaTipo(tarefa->TpTarefa())) {
      log.Line("-Tipo de tarefa dirente do esperado;");
      err << kNome << ": o tipo " << TipoTarefaToStr(tarefa->TpTarefa())
          << " não tem operação de execução nesta versão\n";
      return 1;
    }
    TDataTarefa tarefas(nullptr, &sessao);
    ok = tarefas.ExecutaAgendamento(*tarefa);
    log.Result(ok ? "Sim" : "Não");
  }
  return Conclui(ok, comandoTexto + " agendamento " + std::to_string(idAgendamento), out);
}
