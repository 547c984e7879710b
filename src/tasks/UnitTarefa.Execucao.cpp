#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "backup/UnitBackup.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// Calls the backup module's command for the row; false for a command it does not handle.
bool ExecutaComando(TDataBackup& backup, const TAgendamento& agendamento, const LogScope& log) {
  const auto texto = [&](const char* nome) { return agendamento.ParametroPeloNome(nome).vString; };
  const auto inteiro = [&](const char* nome) { return agendamento.ParametroPeloNome(nome).vInteger; };
  switch (agendamento.Comando()) {
    case cmdBackupExecutar:
      return backup.ComandoExecutaBackup(texto("CAMINHO"), texto("ARQUIVO"), inteiro("DADOS"), inteiro("XML"),
                                         inteiro("EXTERNO"), texto("EXTERNO_CAMINHO"), inteiro("EMAIL"),
                                         texto("EMAIL_ENDERECO"), inteiro("ID_CONFIGBACKUP"), inteiro("NUVEM") == 1);
    case cmdBackupEnviarEmail:
      return backup.ComandoEnviaBackupEmail(inteiro("ID_BACKUP"));
    case cmdBackupEnviarNuvem:
      // By record first, then by part file; the first failure ends the command.
      if (inteiro("ID_BACKUP") > 0 && !backup.ComandoEnviaBackupNuvem(inteiro("ID_BACKUP"))) return false;
      if (!texto("ARQUIVO").empty() && !backup.ComandoEnviaBackupNuvem(texto("ARQUIVO"))) return false;
      return true;
    case cmdBackupGerarCopia:
      return backup.ComandoGeraCopiaBackup(inteiro("ID_BACKUP"), texto("EXTCAMINHO"));
    case cmdBackupRestaurar:
      return backup.ComandoRestauraBackup(texto("ARQUIVOFBK"), texto("ARQUIVOFDB"));
    case cmdBackupRestaurarZip:
      return backup.ComandoRestauraBackup(texto("ARQUIVOZIP"), texto("LOCALFDB"), inteiro("DADOS") == 1,
                                          inteiro("XML") == 1);
    default:
      log.Line("-Comando não configurado. Tarefa não executada;");
      return false;
  }
}

}  // namespace

bool TDataTarefa::ExecutaAgendamentoBackup(TTarefa& FTarefa) {
  LogScope log(Name(), "ExecutaAgendamentoBackup");
  const TAgendamento& agendamento = FTarefa.Agendamento();
  log.Value("Identificador do agendamento", agendamento.Id());
  log.Value("Agendada para", FormatDateTime("dd/MM/yyyy hh:mm", agendamento.Agendamento()));
  log.Executa("Comando definido");
  log.Value("Comando", ComandoToStr(agendamento.Comando()));
  FResumo = TResumoExecucao{};
  FResumo.IdAgendamento = agendamento.Id();
  FResumo.Comando = ComandoToStr(agendamento.Comando());
  LimpaUltimoErro();
  bool result = false;
  // Each failure is logged, once the attempt is recorded: the command's and the record's.
  std::vector<std::string> erros;
  try {
    bool executado = false;
    {
      TDataBackup backup(nullptr, &Sessao());
      backup.FIdAgendamento = agendamento.Id();
      executado = ExecutaComando(backup, agendamento, log);
      FResumo.Alvo = backup.FAlvo;
    }
    if (executado) {
      log.Verifica("Erro");
      log.Registra("Execução");
      UpdateSQL(ConDADOS(), "UPDATE TAREFA_AGENDAMENTO SET EXECUCAO = CURRENT_TIMESTAMP WHERE ID_AGENDAMENTO = " +
                                std::to_string(agendamento.Id()) + "; ");
      result = true;
      log.Result("Sim");
    }
  } catch (const std::exception& e) {
    erros.emplace_back(e.what());
  }
  // Every run counts as an attempt, whatever its outcome; the pick rule reads them.
  try {
    AdicionarTentativaExecucao(FTarefa);
  } catch (const std::exception& e) {
    erros.emplace_back(e.what());
  }
  for (const std::string& erro : erros) log.Error(erro);
  FResumo.Ok = result;
  FResumo.Erro = UltimoErro();
  return result;
}
