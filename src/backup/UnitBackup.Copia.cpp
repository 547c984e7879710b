// ComandoGeraCopiaBackup: the archive of one recorded backup copied into the dated
// folder of the company below a further root folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "backup/ArchiveChecksum.h"
#include "backup/BackupVerificationTable.h"
#include "backup/UnitBackup.Data.h"
#include "common/AtomicFile.h"
#include "common/DateTime.h"
#include "common/NomeArquivoSeguro.h"
#include "common/Paths.h"
#include "common/Sha256.h"
#include "runtime/LogLines.h"
#include "session/ServiceTables.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace fs = std::filesystem;

namespace {

// The copy goes to a temporary beside the target (an AtomicFile, with the original's
// mode) and is synced and renamed only when whole and its SHA-256 is the original's, and
// the rename refuses a target that exists: a copy is never half there, never differs
// from what it copied, and never replaces a file, not even one that appeared while
// copying. shaOrigem: the original's SHA-256, taken before copying.
enum class TCopia { Feita, NaoFeita, Diferente };

TCopia CopiaVerificada(const std::string& origem, const std::string& destino, const std::string& shaOrigem,
                       std::string& shaCopia) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destino, ec))) return TCopia::NaoFeita;
  const UniqueFd entrada(::open(origem.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat estado {};
  if (!entrada || ::fstat(entrada.Get(), &estado) != 0) return TCopia::NaoFeita;
  AtomicFile copia;
  Result copiado = copia.Create(destino, estado.st_mode & 07777);
  if (copiado) copiado = copia.CopyFrom(entrada.Get(), origem);
  if (!copiado) return TCopia::NaoFeita;
  // Read back from the file system, as a later restore would read it.
  std::string erro;
  if (!Sha256OfFile(copia.Path(), shaCopia, erro)) return TCopia::NaoFeita;
  if (shaCopia != shaOrigem) return TCopia::Diferente;  // the temporary goes with the object
  return copia.Commit(OnExisting::Refuse) ? TCopia::Feita : TCopia::NaoFeita;
}

bool CriaPasta(const std::string& pasta) {
  std::error_code ec;
  fs::create_directories(pasta, ec);
  return !ec && fs::is_directory(pasta, ec);
}

}  // namespace

bool TDataBackup::ComandoGeraCopiaBackup(int FIdBackup, const std::string& FExtCaminho) {
  LogScope log(Name(), "ComandoGeraCopiaBackup");
  log.Value("FIdBackup", FIdBackup);
  log.Value("FLocalCopia", FExtCaminho);
  log.Prepara("Dados do backup");
  TDataSession& sessao = Sessao();
  const auto registro =
      SelectSQL(sessao.ConDADOS, "SELECT * FROM SYSTEM_BACKUP WHERE ID_BACKUP = " + std::to_string(FIdBackup) + "; ");
  if (registro->IsEmpty()) {
    log.Line("-Backup não encontrado no registro;");
    return false;
  }
  const std::string arquivo = registro->FieldByName("PATH").AsString();
  const TDateTime dataHora = registro->FieldByName("DATAHORA").AsDateTime();

  log.Verifica("Local de destino");
  // The folders are dated by the backup, not by the copy; the company's name is one
  // folder whatever characters it holds.
  const std::string destino = (FExtCaminho.empty() ? std::string("/") : WithDelim(FExtCaminho)) +
                              NomeArquivoSeguro(sessao.Aux().RazaoFromId(1)) + "/Backup/" +
                              FormatDateTime("yyyy/MM/dd/", dataHora);
  log.Value("Destino final da cópia", destino);
  if (!CriaPasta(destino)) {
    log.Line("-Não foi possível verificar o local de destino final da cópia;");
    return false;
  }

  log.Executa("Cópia externa do backup");
  std::error_code ec;
  if (!fs::is_regular_file(arquivo, ec)) {
    log.Line("-Arquivo " + arquivo + " não encontrado;");
    return false;
  }
  const std::string alvo = destino + fs::path(arquivo).filename().string();
  FAlvo = alvo;
  std::string shaOrigem;
  if (!VerificaSha256Origem(log, FIdBackup, arquivo, shaOrigem)) return false;
  std::string shaCopia;
  switch (CopiaVerificada(arquivo, alvo, shaOrigem, shaCopia)) {
    case TCopia::Feita:
      break;
    case TCopia::NaoFeita:
      log.Line("-Não foi possível gerar cópia do arquivo \"" + arquivo + "\" em \"" + alvo + "\";");
      return false;
    case TCopia::Diferente:
      log.Line("-Cópia do arquivo \"" + arquivo + "\" diferente do original (SHA-256 " + shaCopia + ", original " +
               shaOrigem + "), cópia removida;");
      return false;
  }
  log.Value("SHA-256 da cópia", shaCopia);
  log.Result("Sim");
  return true;
}

bool TDataBackup::VerificaSha256Origem(const LogScope& log, int FIdBackup, const std::string& arquivo,
                                       std::string& sha) {
  log.Verifica("SHA-256 do arquivo");
  std::string erro;
  if (!Sha256OfFile(arquivo, sha, erro)) {
    log.Error(erro);
    log.Line("-Não foi possível gerar cópia do arquivo \"" + arquivo + "\";");
    return false;
  }
  log.Value("SHA-256 do arquivo", sha);
  EnsureServiceTables(Sessao().ConDADOS);
  const std::optional<TVerificacaoBackup> registro = LeVerificacao(Sessao().ConDADOS, FIdBackup);
  if (!registro || registro->ArquivoSha256.empty()) return true;  // a backup of before the checksums
  // The record's checksum covers a split set's volumes in order; the copy takes its ".zip".
  const std::vector<std::string> volumes = ArchiveVolumes(arquivo);
  std::string atual = sha;
  if (volumes.size() > 1 && !Sha256OfVolumes(volumes, atual, erro)) {
    log.Error(erro);
    log.Line("-Não foi possível gerar cópia do arquivo \"" + arquivo + "\";");
    return false;
  }
  if (atual == registro->ArquivoSha256) return true;
  log.Line("-Arquivo \"" + arquivo + "\" alterado após o backup (SHA-256 " + atual + ", registrado " +
           registro->ArquivoSha256 + "), cópia não gerada;");
  return false;
}
