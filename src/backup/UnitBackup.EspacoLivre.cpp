// The backup's free-space check: what a run is about to write against the room left.
#include <filesystem>

#include "backup/BackupNames.h"
#include "backup/FreeSpaceCheck.h"
#include "backup/UnitBackup.Execucao.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

// The size of the database's file on this computer; 0 when it is not here (a server's).
std::uint64_t TamanhoBanco(const std::string& banco) {
  const std::string local = LocalDatabasePath(banco);
  std::error_code ec;
  const std::uintmax_t tamanho = fs::file_size(local.empty() ? banco : local, ec);
  return ec ? 0 : tamanho;
}

}  // namespace

bool TDataBackup::VerificaEspacoLivre(const TExecucaoBackup& run) {
  run.Log.Verifica("Espaço livre");
  // A database file with much free space inside dumps far smaller than itself; its
  // operator may switch the check off rather than lose the backup.
  if (Sessao().Parametros().Parametro("BackupVerificaEspaco", 1).AsInteger() == 0) return true;
  const std::string falta = MissingSpace(run.Dump(), EspacoNecessario(run));
  if (falta.empty()) return true;
  run.Log.Line("-Espaço livre insuficiente para o backup. " + falta + ";");
  return false;
}

// A database's dump is never larger than the database file, nor its archive larger than
// the dump; the archive is staged beside the dumps, on the same file system. A dump that
// streams into the archive takes no room of its own.
std::uint64_t TDataBackup::EspacoNecessario(const TExecucaoBackup& run) {
  TDataSessionParametro& parametros = Sessao().Parametros();
  const auto gbak = parametros.Parametro("BackupGbak", 1).AsInteger();
  const auto tipo = parametros.Parametro("BackupTpZip", 1).AsInteger();
  if (gbak != 1 && gbak != 2) return 0;
  std::uint64_t bancos = 0;
  if (run.Dados == 1) bancos += TamanhoBanco(BancoDados().Caminho);
  if (run.Xml == 1) bancos += TamanhoBanco(BancoXml().Caminho);
  const std::uint64_t dumps = DumpsEmFluxo(run) ? 0 : bancos;
  const std::uint64_t arquivo = tipo == 1 || tipo == 2 ? bancos : 0;
  return dumps + arquivo;
}
