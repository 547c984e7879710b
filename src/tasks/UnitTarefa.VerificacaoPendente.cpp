// The restore drills, run one a tick in the ticks the schedule leaves idle.
#include <exception>
#include <optional>

#include "backup/BackupVerificationTable.h"
#include "backup/UnitBackup.Data.h"
#include "runtime/LogLines.h"
#include "session/ServiceTables.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// A drill that failed to come back three times (the process killed, the scratch disk
// full) is left alone rather than retried every idle minute.
constexpr int kMaxTentativas = 3;

}  // namespace

bool TDataTarefa::VerificaBackupPendente() {
  LogScope log(Name(), "VerificaBackupPendente");
  try {
    TDataSession& sessao = Sessao();
    const int ativa = sessao.Parametros().Parametro("BackupVerificar", 1).AsInteger();
    log.Value("BackupVerificar", ativa);
    if (ativa == 0) return false;
    log.Verifica("Backup pendente de verificação");
    EnsureServiceTables(sessao.ConDADOS);
    const std::optional<int> idBackup =
        VerificacaoPendente(sessao.ConDADOS, sessao.Equipamento().EquiptoPC.IdEquipamento, kMaxTentativas);
    if (!idBackup) {
      log.Line("-Nenhum backup pendente de verificação;");
      return false;
    }
    log.Value("Backup a verificar", *idBackup);
    TDataBackup backup(nullptr, &sessao);
    const bool ok = backup.ComandoVerificaBackup(*idBackup);
    log.Result(ok ? "Sim" : "Não");
    return ok;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
