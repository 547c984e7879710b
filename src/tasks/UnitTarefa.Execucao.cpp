#include <optional>

#include "backup/UnitBackup.Data.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// Calls the backup module's command for the row; none for a command it does not handle.
std::optional<bool> ExecutaComando(TDataBackup& backup, const TAgendamento& agendamento) {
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
      return std::nullopt;
  }
}

}  // namespace

bool TDataTarefa::ExecutaAgendamentoBackup(TTarefa& FTarefa) {
  return ExecutaAgendamentoComando(FTarefa, *FormaExecucao(ttaBackup),
                                   [this](const TAgendamento& agendamento, const LogScope&) {
                                     TDataBackup backup(nullptr, &Sessao());
                                     backup.FIdAgendamento = agendamento.Id();
                                     const std::optional<bool> executado = ExecutaComando(backup, agendamento);
                                     FResumo.Alvo = backup.FAlvo;
                                     return executado;
                                   });
}
