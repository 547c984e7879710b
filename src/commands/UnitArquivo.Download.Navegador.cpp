/*
 * Takes over a file the user already fetched with a browser. The file named by the last segment of
 * the caller's URL is looked for in the user's downloads folder and its signature is checked. It
 * is then copied into the work folder under the managed name, keeping the fetched file's
 * extension. No browser is started: a missing downloads folder, URL or file answers false. On
 * success FDownloadFile names the copy.
 */
#include <filesystem>

#include "commands/DownloadPasta.h"
#include "commands/UnitArquivo.Data.h"
#include "common/UrlHelpers.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"

// A service has no desktop and no browser to open: only a file the user already fetched
// into the download folder is taken over.
bool TDataArquivo::DownloadArquivoNavegador(const std::string& FArquivo, const std::string& FCaminho) {
  const LogScope log(Name(), "DownloadArquivoNavegador");
  std::string nome;
  if (!DownloadArquivoInformado(log, FArquivo, nome)) return false;
  log.Verifica("Caminho informado");
  // There is no base-URL fallback here: without the URL there is no file name to look for.
  if (FCaminho.empty()) {
    log.Line("-Caminho não informado;");
    return false;
  }
  std::string pasta;
  if (!DownloadPreparaPastaDestino(log, pasta)) return false;

  log.Verifica("Diretório de download");
  const std::string downloads = PastaUsuarioDownloads();
  log.Value("Diretório de download", downloads);
  std::error_code erro;
  if (!std::filesystem::is_directory(downloads, erro)) {
    log.Line("-Diretório de downloads não encontrado;");
    return false;
  }
  log.Verifica("Arquivo de destino");
  const std::string esperado = GetURLFilename(FCaminho);
  log.Value("Arquivo de destino", esperado);
  if (!DownloadRotacionaZip(log, pasta, nome)) return false;

  log.Verifica("Arquivo download anterior");
  // Only the filename part of the URL's last segment is joined to the downloads folder, so
  // directory parts in it are dropped.
  const std::string anterior = downloads + std::filesystem::path(esperado).filename().string();
  if (esperado.empty() || !std::filesystem::is_regular_file(anterior, erro)) {
    log.Line("-Navegador indisponível sem área de trabalho;");
    return false;
  }
  log.Value("Arquivo download anterior existente", anterior);
  if (!DownloadConfereAssinaturaLocal(log, Sessao(), anterior)) return false;
  log.Prepara("Arquivo para pasta de instalação do sistema");
  // The user's file keeps its extension, so a fetched .zip stays a .zip and is unpacked later by
  // the installation.
  const std::string destino =
      pasta + DownloadTrocaExtensao(nome, std::filesystem::path(esperado).extension().string());
  // The download folder may be the work folder itself (no user folder configured).
  if (!std::filesystem::equivalent(anterior, destino, erro)) {
    if (const Result r = DownloadCopiaArquivo(anterior, destino); !r) {
      log.Error(r.Message());
      log.Line("-Não foi possível copiar o arquivo baixado para a pasta de trabalho do sistema;");
      return false;
    }
  }
  log.Verifica("Dados do arquivo");
  FDownloadFile = destino;
  log.Line("-Arquivo baixado: " + destino + ";");
  log.Result("Sim");
  return true;
}
