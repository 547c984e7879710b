// Part 0 of a cloud upload: the data dump copied out of the backup archive into an
// archive of its own and split into the volumes the later parts send.
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>

#include "archive/RarCommand.h"
#include "archive/ZipArchiveWriter.h"
#include "archive/ZipEntryCopy.h"
#include "archive/ZipEntryReader.h"
#include "backup/UnitTirsel.Backup.RDW.Data.h"
#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/Paths.h"
#include "platform/ProcessRunner.h"
#include "runtime/Folders.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

// The one entry, published whole under destino through a synced temporary beside it,
// readable by its owner only as the dump gbak writes: a crash leaves no half dump under
// the name the next step packs. An archive that cannot be opened or read (its CRC
// included), or a dump that cannot be written, raises.
void ExtraiEntrada(const std::string& arquivo, const std::string& entrada, const std::string& destino) {
  const ZipEntryReader leitor(arquivo);
  // Whatever failed, the temporary is gone once this raises (AtomicFile's contract).
  const std::string falha = "Não foi possível extrair " + entrada + " de " + arquivo;
  AtomicFile saida;
  if (!saida.Create(destino, S_IRUSR | S_IWUSR)) throw std::runtime_error(falha);
  leitor.Read(entrada, [&](const unsigned char* dados, std::size_t tamanho) {
    if (!saida.Write(dados, tamanho)) throw std::runtime_error(falha);
  });
  if (!saida.Commit(OnExisting::Replace)) throw std::runtime_error(falha);
}

}  // namespace

// The paths of the preparation, each set by the step that first needs it.
struct TDataTirselBackupRDW::TVolumes {
  std::string Base;       // the backup archive's name without extension
  std::string PastaDump;  // the temporary folder the dump is taken out into
  std::string Dump;       // PastaDump + "DADOS.FBK"
  std::string Pacote;     // the new archive holding the dump alone
  std::string Pasta;      // the folder the volumes fill
  std::string Copia;      // the new archive's copy there, which the archiver packs and deletes
  std::string Dividido;   // the split archive "<name>P.zip", the last volume
};

bool TDataTirselBackupRDW::DivideBackup(const LogScope& log, const std::string& FArquivo, std::string& FUltimoVolume) {
  TVolumes volumes;
  volumes.Base = ExtractFileNameOnly(FArquivo);
  if (!CopiaDump(log, FArquivo, volumes)) return false;
  log.Verifica("Divisão do arquivo em partes");
  if (!CopiaPacote(log, volumes)) return false;
  if (!DivideEmVolumes(log, volumes)) return false;  // on failure the retry prepares the volumes again
  FUltimoVolume = volumes.Dividido;
  return true;
}

// The dump's Deflate bytes go into the new archive as they are: packing 1 GiB again would
// cost more than the whole rest of the part. An entry stored another way (an archive
// made elsewhere) is taken out and packed again.
bool TDataTirselBackupRDW::CopiaDump(const LogScope& log, const std::string& FArquivo, TVolumes& volumes) {
  volumes.Pacote = TempDir() + volumes.Base + ".zip";
  std::string erro;
  const ZipEntryCopyResult copia = CopyZipEntry(FArquivo, "DADOS.FBK", volumes.Pacote, erro);
  if (copia == ZipEntryCopyResult::NotDeflate) return ExtraiDump(log, FArquivo, volumes) && EmpacotaDump(log, volumes);
  LogaNovoPacote(log, volumes);
  if (copia == ZipEntryCopyResult::Failed) throw std::runtime_error(erro);
  return PacoteCriado(log, volumes);
}

bool TDataTirselBackupRDW::ExtraiDump(const LogScope& log, const std::string& FArquivo, TVolumes& volumes) {
  volumes.PastaDump = TempDir() + volumes.Base + "/";
  std::error_code ec;
  fs::create_directories(volumes.PastaDump, ec);
  if (!fs::is_directory(volumes.PastaDump, ec)) {
    log.Line("-Não foi possível criar o diretório temporário. (" + volumes.PastaDump + ");");
    return false;
  }
  log.Value("FDirTemp", volumes.PastaDump);
  volumes.Dump = volumes.PastaDump + "DADOS.FBK";
  ExtraiEntrada(FArquivo, "DADOS.FBK", volumes.Dump);
  if (!ArquivoExiste(volumes.Dump)) {
    log.Line("-Arquivo FBK não encontrado no diretório temporário. (" + volumes.Dump + ");");
    return false;
  }
  log.Value("ArquivoFBK extraído", volumes.Dump);
  return true;
}

bool TDataTirselBackupRDW::EmpacotaDump(const LogScope& log, TVolumes& volumes) {
  volumes.Pacote = TempDir() + volumes.Base + ".zip";
  LogaNovoPacote(log, volumes);
  std::string erro;
  const bool zipado = WriteZipArchive(volumes.Pacote, {volumes.Dump}, erro);
  // The extracted dump goes either way: it is in the new archive, or a retry extracts it again.
  DeleteDir(volumes.PastaDump);
  if (!zipado) throw std::runtime_error(erro);
  return PacoteCriado(log, volumes);
}

void TDataTirselBackupRDW::LogaNovoPacote(const LogScope& log, const TVolumes& volumes) {
  log.Value("FNewFile", volumes.Pacote);
  log.Line("-FNewZip;");
  log.Value("Add", "DADOS.FBK");
}

bool TDataTirselBackupRDW::PacoteCriado(const LogScope& log, const TVolumes& volumes) {
  if (!ArquivoExiste(volumes.Pacote)) {
    log.Line("-Novo arquivo ZIP não encontrado no diretório temporário. (" + volumes.Pacote + ");");
    return false;
  }
  log.Value("FNewFile", volumes.Pacote);
  return true;
}

bool TDataTirselBackupRDW::CopiaPacote(const LogScope& log, TVolumes& volumes) {
  const fs::path pacote(volumes.Pacote);
  volumes.Pasta = WithDelim(pacote.parent_path().string()) + NameOnly(pacote.filename().string()) + "/";
  volumes.Copia = volumes.Pasta + pacote.filename().string();
  log.Value("NewDir", volumes.Pasta);
  std::error_code ec;
  fs::create_directories(volumes.Pasta, ec);
  if (!fs::is_directory(volumes.Pasta, ec)) return false;
  log.Value("NewFile", volumes.Copia);
  if (!fs::copy_file(volumes.Pacote, volumes.Copia, fs::copy_options::overwrite_existing, ec) || ec) {
    log.Line("-Erro: Ao copiar arquivo para novo diretório;");
    return false;
  }
  return true;
}

bool TDataTirselBackupRDW::DivideEmVolumes(const LogScope& log, TVolumes& volumes) {
  TDataSession& sessao = Sessao();
  const std::string rar = sessao.Aux().CaminhoExecWinRAR();
  volumes.Dividido = volumes.Pasta + NameOnly(fs::path(volumes.Copia).filename().string()) + "P.zip";
  const auto tamanho = sessao.Parametros().Parametro("BackupNuvemTamanho", 40).AsInteger() * 1024;
  const std::string argumentos = "a -ep -df -afzip -v" + std::to_string(tamanho) + "k \"" + volumes.Dividido +
                                 "\" \"" + volumes.Pasta.substr(0, volumes.Pasta.size() - 1) + "\"";
  AdicionaLogEmLinhas({rar, argumentos + ";"});
  // The archiver is waited for, its outcome not read: only a command that cannot start fails.
  if (!ExecAndWait(rar, SplitArguments(argumentos))) {
    log.Line("-Erro ao executar comando WinRAR;");
    DeleteDir(volumes.Pasta);
    return false;
  }
  // The volumes hold everything now; the packed dump would only fill the folder.
  if (ArquivoExiste(volumes.Dividido)) {
    log.Value("Deleta", volumes.Pacote);
    std::error_code ec;
    fs::remove(volumes.Pacote, ec);
  }
  return true;
}
