// ComandoEnviaBackupNuvem: the cloud upload of a recorded backup, or of the next volume
// of one under way.
#include "backup/UnitBackup.Data.h"
#include "backup/UnitTirsel.Backup.RDW.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

// Finds the backup's row by its id and passes the PATH recorded there to the path form below; an
// id with no row fails with its own log line and uploads nothing.
bool TDataBackup::ComandoEnviaBackupNuvem(int FIdBackup) {
  LogScope log(Name(), "ComandoEnviaBackupNuvem");
  log.Value("FIdBackup", FIdBackup);
  log.Prepara("Dados do backup");
  const auto registro = SelectSQL(Sessao().ConDADOS,
                                  "SELECT * FROM SYSTEM_BACKUP WHERE ID_BACKUP = " + std::to_string(FIdBackup) + "; ");
  if (registro->IsEmpty()) {
    log.Line("-Backup não encontrado no registro;");
    return false;
  }
  const std::string arquivo = registro->FieldByName("PATH").AsString();
  log.Executa("Comando de envio do backup");
  // Any failure of the path form, already logged there, ends this command with false and no result
  // line.
  if (!ComandoEnviaBackupNuvem(arquivo)) return false;
  log.Result("Sim");
  return true;
}

bool TDataBackup::ComandoEnviaBackupNuvem(const std::string& FArquivo) {
  LogScope log(Name(), "ComandoEnviaBackupNuvem");
  log.Value("FArquivo", FArquivo);
  log.Executa("Upload do arquivo de backup");
  // rdw does the upload itself; this method only logs and passes on whether it finished.
  TDataTirselBackupRDW rdw(this, GetSessao());
  if (!rdw.EnviaBackupNuvemParticionado(FArquivo)) {
    log.Line("-Upload do(s) arquivo(s) não concluído;");
    return false;
  }
  log.Result("Sim");
  return true;
}
