#pragma once

#include <string>

#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "schedule/UnitTarefa.Model.h"
#include "tasks/BackupAlertMemory.h"
#include "tasks/FormaExecucao.h"

// One run of a row, told in one line to whoever watches the service.
struct TResumoExecucao {
  bool Ok = false;
  int IdAgendamento = 0;
  std::string Comando;  // "cmdBackupExecutar"...
  std::string Alvo;     // the archive, copy or database the command made or acted on
  std::string Erro;     // the run's last error line; empty when none was logged
  bool SemComando = false;  // the row's kind does not handle its command: nothing ran
};

// The task module "DataTarefa": the schedule store, and the generation and execution of
// the backup rows, which make a backup module for their step. Made with the session for
// one step and destroyed after it; it keeps nothing between calls but the summary of
// the last run.
class TDataTarefa : public TDataAgendamento {
 public:
  // owner may be null; session null means the global DataSession. Both are borrowed.
  TDataTarefa(const TDataModule* owner, TDataSession* session);

  // Turns the backup configuration into schedule rows of this computer when it is the
  // server: the monthly and weekly rows still ahead and today's daily row. True when the
  // pass reached its daily part and today's daily row exists or was written.
  bool VerificaTarefasBackup();

  // Runs one due backup row: calls the backup module's command named by the row with the
  // row's parameters, stamps the row executed when the command succeeded, and records one
  // attempt whatever happened. True when the command succeeded and the row was stamped.
  // The task is borrowed and left unchanged.
  bool ExecutaAgendamentoBackup(TTarefa& FTarefa);

  // The verification operations of the other kinds: each writes the rows of its kind
  // that are missing for this computer, once, guarded by its switch parameter and its
  // markers in SISTEMA_REGISTRO. True when it ran to its end; false when a check stopped
  // it, a write failed or an error occurred (each logged).
  //
  // The file rows of this computer ("TarefaAtualizacaoSistemaVerificar", 1; every
  // computer for itself): today's check row of each managed executable, an installation
  // row for each with a newer version downloaded or recorded, and the log clean-up row.
  bool VerificaTarefasArquivo();
  // The monthly closing of the previous month ("MensalModo" 0 and
  // "TarefaFechamentoMensalVerificar" 1; the server only): today's row with MES (MMyyyy),
  // a row each day until the closing records the month as executed.
  bool VerificaTarefasFechamentoMensal();
  // The daily DFe distribution ("TarefaDFeVerificar", 1; the server only): today's
  // cmdDFeDistribuicaoExecutar row.
  bool VerificaTarefasDFe();
  // The yearly inventory reminder ("TarefaInventarioAnualVerificar", 1; the server only):
  // a row a day, dated 31 December of last year, until one of this year was executed,
  // unless the inventory or its conference mailing is recorded for the year.
  bool VerificaTarefasInventarioAnual();
  // Notifications ("TarefaNotificacaoVerificar", 1; the server only): nothing to write.
  bool VerificaTarefasNotificacao();
  // The daily telephone check with the central server ("TarefaVerificacaoRegistroVerificar",
  // 1; the server only): today's cmdRegistroRegistrarNumero row.
  bool VerificaTarefasRegistro();
  // The WhatsApp sending row ("TarefaWhatsappVerificar", 1; the server only): one pending
  // cmdApiWhatsappEnviarMensagem row of today while a provider is configured and a
  // message younger than 24 hours is unsent.
  bool VerificaTarefasWhatsapp();

  // The execution operations of the other kinds (the shape of ExecutaAgendamentoComando).
  // The inventory reminder has no command that runs: every row logs "-Comando não
  // configurado. Tarefa não executada;" and gives false without an attempt.
  bool ExecutaAgendamentoInventarioAnual(TTarefa& FTarefa);
  // File rows: cmdArquivoVerificar, cmdArquivoBaixar, cmdArquivoInstalar and
  // cmdArquivoLimparLog through the file commands (TDataArquivo).
  bool ExecutaAgendamentoArquivo(TTarefa& FTarefa);
  // Log clean-up rows of their own kind: cmdArquivoLimparLog only.
  bool ExecutaAgendamentoLog(TTarefa& FTarefa);
  // Monthly closing rows: cmdFechamentoMensalExecutar closes the month MES and queues its
  // mail row, cmdFechamentoMensalEnviarEmail mails the closing ID_FECHAMENTO (TDataSuporte).
  bool ExecutaAgendamentoFechamentoMensal(TTarefa& FTarefa);
  // cmdDFeDistribuicaoExecutar: the DFe distribution (TDataOperacao::
  // ComandoDFeDistribuicaoConsulta); any other command stays pending without an attempt.
  bool ExecutaAgendamentoDFe(TTarefa& FTarefa);
  // WhatsApp rows: cmdApiWhatsappEnviarMensagem sends the pending messages,
  // cmdApiWhatsappChecarNumero checks the numbers of LISTA (TDataWhatsapp).
  bool ExecutaAgendamentoWhatsapp(TTarefa& FTarefa);
  // cmdNotificacaoVerificacao: the notifications of the operation ID_OPERACAO for MOTIVO
  // at DATAHORA (TDataNotificacao); a motive that is not an operation's counts as done.
  bool ExecutaAgendamentoNotificacao(TTarefa& FTarefa);
  // cmdRegistroRegistrarNumero: the telephone check of the central server
  // (TDataTirselDW::OnePostTelefone), as a row of the registry kind or of the ONE kind.
  bool ExecutaAgendamentoRegistro(TTarefa& FTarefa);
  bool ExecutaAgendamentoOne(TTarefa& FTarefa);

  // Whether ExecutaAgendamento has an operation for the kind in this build.
  static bool ExecutaTipo(TTipoTarefa tipo);
  // Hands the task to the execution operation of its kind; false for a kind without one
  // (nothing logged) and as the operation answers.
  bool ExecutaAgendamento(TTarefa& FTarefa);

  // The restore drill of the oldest backup of this computer still waiting for one
  // (SYSTEM_BACKUP_VERIFICACAO: RESULTADO null, fewer than 3 attempts), run through the
  // backup module. Nothing runs while the parameter "BackupVerificar" (default 1) is 0:
  // the rows stay pending. True when a drill ran and passed; false when there was none
  // to run, it is switched off, or it failed (logged). Never throws.
  bool VerificaBackupPendente();

  // The tick's pass after the row execution: the backup alerts (VerificaAlertas), then,
  // once a day by memoria.DiaRetencao, the retention (RetemBackups). Never raises: every
  // failure is logged. The memory is borrowed; the service keeps it between ticks.
  void VerificaAlertasBackup(TMemoriaAlertas& memoria);

  // Opens, tells and closes this computer's backup incidents (kinds and rules in
  // tasks/BackupAlertCheck.h), one row each in SYSTEM_BACKUP_ALERTA. An incident that
  // opens is mailed once to the shop (EnderecoAviso); its end is mailed once when its
  // opening was. A mail that did not go out is tried again an hour later, by memoria.
  // Parameters: "BackupAlerta" (1; 0 switches the alerts off), "BackupAlertaHoras" (26),
  // "BackupVerificar" (1). False when switched off or when a step failed (logged).
  bool VerificaAlertas(TMemoriaAlertas& memoria);

  // Prunes the dated archive folders of this computer's backups (PastaBackupDatada) by
  // the grandfather-father-son rule of "BackupRetencaoDiarios" (14), "BackupRetencaoSemanais"
  // (8) and "BackupRetencaoMensais" (12). The newest verified backup (RESULTADO 1; with
  // "BackupVerificar" = 0 the newest recorded) and every archive after it are kept; nothing
  // is deleted without one, nor while the newest finished verification failed. Each file
  // deleted and each emptied dated folder is logged; SYSTEM_BACKUP is left alone. False
  // when a step failed (logged).
  bool RetemBackups();

  // What the last execution operation did.
  const TResumoExecucao& Resumo() const { return FResumo; }

 protected:
  // The shape every execution operation shares, backup's too: the row's lines, the
  // command through chamada, the stamp when it succeeded, and one attempt on every way
  // out but an unhandled command where the form says so. Never throws.
  bool ExecutaAgendamentoComando(TTarefa& FTarefa, const TFormaExecucao& forma, const TChamadaComando& chamada);

 private:
  TResumoExecucao FResumo;
};
