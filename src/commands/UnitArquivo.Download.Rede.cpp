/*
 * Copies a managed file from the central computer's shared folder into the download work folder.
 * The folder is the caller's path, or Config.ini's ARQUIVO/PastaCentral when none is given. The
 * central computer itself never fetches this way. The source's signature is checked before
 * anything local is touched. On success FDownloadFile names the copy.
 */
#include <filesystem>

#include "commands/ArquivosGerenciados.h"
#include "commands/DownloadPasta.h"
#include "commands/UnitArquivo.Data.h"
#include "common/Paths.h"
#include "runtime/ConfigIni.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Equipamento.Data.h"

namespace {

// The central computer's share is mounted as a folder named in Config.ini; a caller's
// path is a folder too, and an address (the URL other modes use) is no folder.
std::string PastaCompartilhada(const std::string& FCaminho) {
  if (FCaminho.empty()) return ParametroIni("ARQUIVO", "PastaCentral", "", true);
  // An address meant for HTTP or browser mode yields no folder, so this mode answers false and the
  // next mode can run.
  if (FCaminho.find("://") != std::string::npos) return {};
  return FCaminho;
}

}  // namespace

bool TDataArquivo::DownloadArquivoRede(const std::string& FArquivo, const std::string& FCaminho) {
  const LogScope log(Name(), "DownloadArquivoRede");
  log.Verifica("Equipamento");
  // The central computer hosts the share, so it does not fetch from it.
  if (Sessao().Equipamento().EquiptoPC.Servidor) {
    log.Line("-Equipamento central;");
    return false;
  }
  std::string nome;
  if (!DownloadArquivoInformado(log, FArquivo, nome)) return false;

  log.Verifica("Caminho informado");
  std::string pasta = PastaCompartilhada(FCaminho);
  if (FCaminho.empty()) log.Value("Caminho", pasta);
  std::string origem;
  std::error_code erro;
  if (!pasta.empty()) {
    pasta = WithDelim(pasta);
    origem = CaminhoGerenciado(pasta, nome);
  }
  // An empty origem, whether from no folder or from CaminhoGerenciado, counts as not found.
  if (origem.empty() || !std::filesystem::is_regular_file(origem, erro)) {
    log.Line("-Arquivo para download não encontrado;");
    return false;
  }

  if (!DownloadConfereAssinaturaLocal(log, Sessao(), origem)) return false;
  std::string destino;
  if (!DownloadPreparaPastaDestino(log, destino)) return false;
  if (!DownloadRotacionaZip(log, destino, nome)) return false;

  log.Executa("Download do arquivo em rede");
  destino += std::filesystem::path(origem).filename().string();
  log.Value("Arquivo esperado", origem);
  log.Value("Arquivo destino", destino);
  // A leftover ".old" of the same base name in the work folder is removed first; errors are
  // ignored.
  std::filesystem::remove(PastaExecTempDownload() + DownloadTrocaExtensao(nome, ".old"), erro);
  // Copied, not moved: the share serves every other computer too.
  if (const Result r = DownloadCopiaArquivo(origem, destino); !r) {
    log.Error(r.Message());
    return false;
  }
  FDownloadFile = destino;
  log.Line("-Arquivo baixado: " + destino + ";");
  log.Result("Sim");
  return true;
}
