// The streamed road of the backup command: gbak's dumps piped into the archive.
#include <atomic>
#include <ctime>
#include <memory>
#include <string>

#include "archive/ZipStreamWriter.h"
#include "backup/GbakRoute.h"
#include "backup/UnitBackup.Data.h"
#include "backup/UnitBackup.Execucao.h"
#include "common/FileHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// The most a dump of the database at that path may hold, for the entry's header: gbak
// writes records as they are, the database keeps them compressed, so a dump can outgrow
// its database; twice its size is the margin. Unknown for a database on a server.
std::uint64_t LimiteDump(const std::string& caminho) {
  const std::int64_t tamanho = TamanhoArquivo(caminho);
  if (tamanho <= 0) return ZipStreamWriter::kUnknownSize;
  return 2 * static_cast<std::uint64_t>(tamanho);
}

}  // namespace

bool TDataBackup::DumpsEmFluxo(const TExecucaoBackup& run) {
  if (run.Dados != 1 && run.Xml != 1) return false;
  TDataSession& sessao = Sessao();
  if (sessao.Parametros().Parametro("BackupTpZip", 1).AsInteger() != 1) return false;
  if (sessao.Parametros().Parametro("BackupGbak", 1).AsInteger() != 1) return false;
  const auto peloServico = [this](const std::string& caminho) {
    return EscolheRotaGbak(ConexaoDoBanco(caminho), ComputadorServidor()) == TRotaGbak::Servico;
  };
  return !(run.Dados == 1 && peloServico(BancoDados().Caminho)) && !(run.Xml == 1 && peloServico(BancoXml().Caminho));
}

bool TDataBackup::AbreArquivoEmFluxo(TExecucaoBackup& run) {
  if (!DumpsEmFluxo(run)) return true;
  const BackupArchive archive = run.Archive();
  archive.DiscardStaged();
  ZipOptions options;
  options.Level = 6;
  run.Fluxo = std::make_unique<ZipStreamWriter>(archive.StagedPath(), options);
  std::string erro;
  if (!run.Fluxo->Open(erro)) {
    run.Log.Line("-Não foi possível gerar o arquivo ZIP. " + archive.Path() + ";");
    run.Log.Error(erro);
    return false;
  }
  return true;
}

bool TDataBackup::GbakEmFluxo(TExecucaoBackup& run, const TBancoBackup& banco, const std::string& caminho) {
  ZipStreamWriter& arquivo = *run.Fluxo;
  std::atomic<bool> iniciado{false};  // the entry was begun: gbak started
  bool gravado = false;
  std::string erro;
  const std::uint64_t limite = LimiteDump(caminho);
  const bool gbak = GbakBackupFluxo(
      caminho,
      [&](int fd) {
        iniciado = true;
        gravado = arquivo.Add(banco.Dump, fd, limite, std::time(nullptr), erro);
      },
      [&] { return iniciado ? arquivo.BytesRead() : 0; });
  if (gbak && gravado) return true;
  if (!iniciado) return false;
  if (!gravado) {
    // gbak was cut off because the archive failed: that is the reason to give.
    run.FalhaFluxo = true;
    run.Log.Line("-Não foi possível gerar o arquivo ZIP. " + run.Archive().Path() + ";");
    run.Log.Error(erro);
    return false;
  }
  // The entry of a dump that failed must not stay in the archive, whatever came of it.
  std::string corte;
  if (!arquivo.DropLast(corte)) {
    run.FalhaFluxo = true;
    run.Log.Line("-Não foi possível gerar o arquivo ZIP. " + run.Archive().Path() + ";");
    run.Log.Error(corte);
  }
  return false;
}

bool TDataBackup::FechaArquivoEmFluxo(TExecucaoBackup& run) {
  FPathBackup = run.Dump();
  std::string erro;
  const bool fechado = run.Fluxo->Commit(erro);
  run.Fluxo.reset();
  if (!fechado) {
    run.Log.Line("-Não foi possível gerar o arquivo ZIP. " + run.Archive().Path() + ";");
    run.Log.Error(erro);
    run.Pasta.RemoveIfEmpty();
    return false;
  }
  return true;
}
