#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "tasks/BackupVerificationState.h"

class TConnection;

// The kinds of backup incident, as SYSTEM_BACKUP_ALERTA.TIPO holds them.
constexpr const char* kAlertaBackupFalhou = "BACKUP_FALHOU";
constexpr const char* kAlertaVerificacaoFalhou = "VERIFICACAO_FALHOU";
constexpr const char* kAlertaSemBackupVerificado = "SEM_BACKUP_VERIFICADO";

// Falha opens (or keeps) the incident, Normal closes it, Indefinida leaves it as it is
// (a backup row between attempts, a verification not finished yet).
enum class TSituacaoAlerta { Normal, Falha, Indefinida };

struct TAvaliacaoAlerta {
  std::string Tipo;
  TSituacaoAlerta Situacao = TSituacaoAlerta::Indefinida;
  std::string Descricao;  // what failed, in the shop's words; only for Falha
};

// What one pass knows of a computer before it looks at its incidents.
struct TContextoAlertas {
  int IdEquipamento = 0;
  bool Verificacao = true;  // the restore drill is switched on
  int Horas = 26;           // the longest a computer may go without a good backup
  TDateTime Agora = 0;      // the database's CURRENT_TIMESTAMP
  TEstadoVerificacao Estado;
};

// The three kinds for the computer, in the order above. Errors of the database pass.
//  - BACKUP_FALHOU: the computer's backup row (cmdBackupExecutar) with the latest attempt
//    was not executed and has either used the 3 attempts the executor allows in a row
//    (it retries only after an hour) or belongs to a past day, which the executor never
//    picks again. Normal once that row, or a later one, was executed.
//  - VERIFICACAO_FALHOU: the newest backup whose verification finished has RESULTADO 0.
//    Indefinida with the drill off.
//  - SEM_BACKUP_VERIFICADO: the newest good backup (Estado.UltimoBom) is older than Horas;
//    without any, the computer's oldest backup row counts as its start. Normal on a
//    computer without backup rows.
std::vector<TAvaliacaoAlerta> AvaliaAlertas(TConnection& conexao, const TContextoAlertas& contexto);

// The database's CURRENT_TIMESTAMP.
TDateTime AgoraNoBanco(TConnection& conexao);

// A moment as the alert lines and the alert mail write it: "dd/MM/yyyy hh:mm".
std::string MomentoAlerta(TDateTime momento);
