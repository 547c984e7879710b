// The backup command's step that leaves a pending restore drill for the archive it made.
#include <exception>

#include "backup/ArchiveChecksum.h"
#include "backup/BackupVerificationTable.h"
#include "backup/UnitBackup.Data.h"
#include "runtime/LogLines.h"
#include "session/ServiceTables.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"

void TDataBackup::RegistraVerificacao(const LogScope& log, int FIdBackup, const std::string& FArquivo) {
  log.Verifica("Registro da verificação do backup");
  if (FArquivo.empty()) return;  // the dumps alone are no archive to check
  log.Registra("Verificação pendente do backup");
  try {
    // Taken now, right after the archive was published, so that the drill and every copy
    // can tell whether the archive changed since.
    std::string sha, erro;
    if (Sha256OfVolumes(ArchiveVolumes(FArquivo), sha, erro))
      log.Value("SHA-256 do arquivo", sha);
    else
      log.Line("-SHA-256 do arquivo não calculado: " + erro + ";");
    TDataSession& sessao = Sessao();
    EnsureServiceTables(sessao.ConDADOS);
    InsereVerificacaoPendente(sessao.ConDADOS, FIdBackup, sessao.Equipamento().EquiptoPC.IdEquipamento, FArquivo, sha);
  } catch (const std::exception& e) {
    // The backup is made and recorded; without this row it only goes without its drill.
    log.Line(std::string("-Verificação do backup não registrada: ").append(e.what()).append(";"));
  }
}
