// The follow-up commands and restores that this build does not carry yet: each says so
// in the log and fails, so its schedule row stays pending and is retried by the attempt
// rule instead of being marked done.
#include "backup/UnitBackup.Data.h"
#include "service/LogLines.h"

namespace {

bool Indisponivel(const std::string& object, const std::string& method) {
  LogScope log(object, method);
  log.Line("-Comando ainda não disponível nesta versão;");
  return false;
}

}  // namespace

bool TDataBackup::ComandoEnviaBackupEmail(int) { return Indisponivel(Name(), "ComandoEnviaBackupEmail"); }
bool TDataBackup::ComandoEnviaBackupNuvem(int) { return Indisponivel(Name(), "ComandoEnviaBackupNuvem"); }
bool TDataBackup::ComandoEnviaBackupNuvem(const std::string&) { return Indisponivel(Name(), "ComandoEnviaBackupNuvem"); }
bool TDataBackup::ComandoGeraCopiaBackup(int, const std::string&) { return Indisponivel(Name(), "ComandoGeraCopiaBackup"); }
bool TDataBackup::ComandoRestauraBackup(const std::string&, const std::string&) {
  return Indisponivel(Name(), "ComandoRestauraBackup");
}
bool TDataBackup::ComandoRestauraBackup(const std::string&, const std::string&, bool, bool) {
  return Indisponivel(Name(), "ComandoRestauraBackup");
}
