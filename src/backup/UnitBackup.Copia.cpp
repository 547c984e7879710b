// ComandoGeraCopiaBackup: the archive of one recorded backup copied into the dated
// folder of the company below a further root folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "backup/UnitBackup.Data.h"
#include "common/AtomicFile.h"
#include "common/DateTime.h"
#include "common/NomeArquivoSeguro.h"
#include "common/Paths.h"
#include "runtime/LogLines.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace fs = std::filesystem;

namespace {

// The copy goes to a temporary beside the target (an AtomicFile, with the original's
// mode) and is synced and renamed only when whole, and the rename refuses a target that
// exists: a copy is never half there, and never replaces a file, not even one that
// appeared while copying.
bool CopiaSemSubstituir(const std::string& origem, const std::string& destino) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destino, ec))) return false;
  const UniqueFd entrada(::open(origem.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat estado {};
  if (!entrada || ::fstat(entrada.Get(), &estado) != 0) return false;
  AtomicFile copia;
  Result copiado = copia.Create(destino, estado.st_mode & 07777);
  if (copiado) copiado = copia.CopyFrom(entrada.Get(), origem);
  if (copiado) copiado = copia.Commit(OnExisting::Refuse);
  return static_cast<bool>(copiado);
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
  if (!CopiaSemSubstituir(arquivo, alvo)) {
    log.Line("-Não foi possível gerar cópia do arquivo \"" + arquivo + "\" em \"" + alvo + "\";");
    return false;
  }
  log.Result("Sim");
  return true;
}
