// The shape the execution operations of the kinds other than backup share: the row's
// lines, the command through its module, the stamp on success, the attempt.
#include <exception>
#include <string>
#include <vector>

#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "tasks/UnitTarefa.Data.h"

bool TDataTarefa::ExecutaAgendamentoComando(TTarefa& FTarefa, const TFormaExecucao& forma,
                                            const TChamadaComando& chamada) {
  LogScope log(Name(), forma.Metodo);
  const TAgendamento& agendamento = FTarefa.Agendamento();
  log.Value("Identificador do agendamento", agendamento.Id());
  log.Value("Agendada para", FormatDateTime("dd/MM/yyyy hh:mm", agendamento.Agendamento()));
  log.Line(forma.LinhaComandoDefinido);
  log.Line(std::string(forma.ComandoComEspaco ? "-Comando = " : "-Comando =") + ComandoToStr(agendamento.Comando()) +
           ";");
  FResumo = TResumoExecucao{};
  FResumo.IdAgendamento = agendamento.Id();
  FResumo.Comando = ComandoToStr(agendamento.Comando());
  LimpaUltimoErro();
  bool result = false;
  bool tentativa = true;
  std::vector<std::string> erros;
  try {
    const std::optional<bool> executado = chamada(agendamento, log);
    if (!executado) {
      log.Line("-Comando não configurado. Tarefa não executada;");
      tentativa = forma.TentativaSemComando;
      FResumo.SemComando = true;
    } else if (*executado) {
      log.Verifica(forma.VerificaConclusao ? "Conclusão" : "Erro");
      log.Registra("Execução");
      UpdateSQL(ConDADOS(), "UPDATE TAREFA_AGENDAMENTO SET EXECUCAO = CURRENT_TIMESTAMP WHERE ID_AGENDAMENTO = " +
                                       std::to_string(agendamento.Id()) + "; ");
      result = true;
      log.Result("Sim");
    }
  } catch (const std::exception& e) {
    erros.emplace_back(e.what());
  }
  try {
    if (tentativa) AdicionarTentativaExecucao(FTarefa);
  } catch (const std::exception& e) {
    erros.emplace_back(e.what());
  }
  for (const std::string& erro : erros) log.Error(erro);
  FResumo.Ok = result;
  FResumo.Erro = UltimoErro();
  return result;
}

bool TDataTarefa::ExecutaAgendamentoInventarioAnual(TTarefa& FTarefa) {
  // The yearly inventory reminder has no command that runs here: its rows stay pending.
  return ExecutaAgendamentoComando(FTarefa, *FormaExecucao(ttaInventarioAnual),
                                   [](const TAgendamento&, const LogScope&) { return std::optional<bool>(); });
}

bool TDataTarefa::ExecutaTipo(TTipoTarefa tipo) {
  return tipo == ttaBackup || tipo == ttaArquivo || tipo == ttaInventarioAnual || tipo == ttaDepLog ||
         tipo == ttaApiWhatsapp || tipo == ttaNotificacao || tipo == ttaRegistro || tipo == ttaDepOne ||
         tipo == ttaFechamentoMensal || tipo == ttaDFe;
}

bool TDataTarefa::ExecutaAgendamento(TTarefa& FTarefa) {
  switch (FTarefa.TpTarefa()) {
    case ttaBackup:
      return ExecutaAgendamentoBackup(FTarefa);
    case ttaArquivo:
      return ExecutaAgendamentoArquivo(FTarefa);
    case ttaInventarioAnual:
      return ExecutaAgendamentoInventarioAnual(FTarefa);
    case ttaDepLog:
      return ExecutaAgendamentoLog(FTarefa);
    case ttaApiWhatsapp:
      return ExecutaAgendamentoWhatsapp(FTarefa);
    case ttaNotificacao:
      return ExecutaAgendamentoNotificacao(FTarefa);
    case ttaRegistro:
      return ExecutaAgendamentoRegistro(FTarefa);
    case ttaDepOne:
      return ExecutaAgendamentoOne(FTarefa);
    case ttaFechamentoMensal:
      return ExecutaAgendamentoFechamentoMensal(FTarefa);
    case ttaDFe:
      return ExecutaAgendamentoDFe(FTarefa);
    default:
      return false;
  }
}
