// ComandoGeraCopiaBackup: the archive of one recorded backup copied into the dated
// folder of the company below a further root folder.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "backup/UnitBackup.Data.h"
#include "common/DateTime.h"
#include "common/NomeArquivoSeguro.h"
#include "common/Paths.h"
#include "runtime/LogLines.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace fs = std::filesystem;

namespace {

// The copy goes to a partial name beside the target and is renamed only when whole, and
// the rename refuses a target that exists: a copy is never half there, and never
// replaces a file, not even one that appeared while copying.
bool CopiaSemSubstituir(const std::string& origem, const std::string& destino) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destino, ec))) return false;
  const std::string parcial = destino + ".partial";
  fs::remove(parcial, ec);
  if (!fs::copy_file(origem, parcial, fs::copy_options::none, ec)) {
    fs::remove(parcial, ec);
    return false;
  }
  const int fd = ::open(parcial.c_str(), O_RDONLY | O_CLOEXEC);
  const bool gravado = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!gravado ||
      ::renameat2(AT_FDCWD, parcial.c_str(), AT_FDCWD, destino.c_str(), RENAME_NOREPLACE) != 0) {
    fs::remove(parcial, ec);
    return false;
  }
  return true;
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
  if (!CopiaSemSubstituir(arquivo, alvo)) {
    log.Line("-Não foi possível gerar cópia do arquivo \"" + arquivo + "\" em \"" + alvo + "\";");
    return false;
  }
  log.Result("Sim");
  return true;
}
