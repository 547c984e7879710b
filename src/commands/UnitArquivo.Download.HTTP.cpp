/*
 * Fetches a managed file's zip over HTTP into the download work folder. The URL is the caller's
 * path, or else the "DownloadURLBase" parameter followed by the zip name. Only https passes, or
 * plain http to a host listed in "DownloadHttpPermitidos". When a signing key is configured, the
 * detached ".sig" is fetched first, and the body is accepted only if it verifies against that key.
 * The ".sig" is removed afterwards either way. On success FDownloadOK and FDownloadFile hold the
 * result, which ComandoExecutaDownloadArquivo then checks and installs.
 */
#include <filesystem>
#include <sstream>

#include "commands/AtualizacaoLimites.h"
#include "commands/DownloadPasta.h"
#include "commands/UnitArquivo.Data.h"
#include "common/AssinaturaArquivo.h"
#include "common/Utf8Text.h"
#include "platform/HttpDownload.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// A download may take five minutes at most, the wait the task thread allows it.
constexpr long LimiteDownloadMs = 300000;
// A detached signature is a few hundred bytes at most.
constexpr std::int64_t LimiteAssinaturaBytes = 64 * 1024;

// Plain http only to a host the operator listed (";" or "," between names).
bool HttpPermitido(const std::string& lista, const std::string& host) {
  // Commas and semicolons become spaces so the stream extraction splits on any mix of separators
  // and whitespace: "a.lan; b.lan,c" yields a.lan, b.lan and c. Each name is lowercased before it
  // is compared with host as given, and an empty list matches no host.
  std::string texto = lista;
  for (char& c : texto)
    if (c == ',' || c == ';') c = ' ';
  std::istringstream nomes(texto);
  for (std::string nome; nomes >> nome;)
    if (LowerCase(nome) == host) return true;
  return false;
}

}  // namespace

bool TDataArquivo::DownloadArquivoHTTP(const std::string& FArquivo, const std::string& FCaminho) {
  const LogScope log(Name(), "DownloadArquivoHTTP");
  TDataSessionParametro& parametros = Sessao().Parametros();
  std::string nome;
  if (!DownloadArquivoInformado(log, FArquivo, nome)) return false;
  const std::string zip = DownloadTrocaExtensao(nome, ".zip");

  log.Verifica("Caminho informado");
  std::string url = FCaminho;
  if (url.empty()) {
    log.Line("-Caminho não informado;");
    const std::string base = parametros.Parametro("DownloadURLBase", "").AsString();
    // With neither a caller path nor a base URL there is nothing to fetch.
    if (base.empty()) return false;
    url = base + zip;
    log.Value("FCaminho", url);
  }
  std::string pasta;
  if (!DownloadPreparaPastaDestino(log, pasta)) return false;
  // The earlier zip is rotated before the address is checked, so this happens even when the URL is
  // refused below.
  if (!DownloadRotacionaZip(log, pasta, nome)) return false;

  std::string esquema, host;
  const bool analisado = HttpUrlSchemeHost(url, esquema, host);
  // An unparsable URL is refused, https always passes, and http needs its host in the operator's
  // list.
  const bool permitido =
      analisado && (esquema == "https" ||
                    (esquema == "http" && HttpPermitido(parametros.Parametro("DownloadHttpPermitidos", "").AsString(), host)));
  if (!permitido) {
    log.Value("Endereço não permitido", url);
    return false;
  }
  const std::string chave = DownloadChavePublica(Sessao());

  log.Executa("Download do arquivo");
  // Both flags are reset so that an earlier call's outcome cannot be read as this one's.
  FDownloadOK = false;
  FDownloadFail = false;
  HttpDownloadRequest pedido;
  pedido.Url = url;
  pedido.Destination = pasta + zip;
  pedido.CaFile = DownloadCaminhoConfigurado(parametros.Parametro("DownloadCertificadoCA", "").AsString());
  // The downloader is allowed plain http only when the scheme is http, which reaches here only
  // after passing the host list.
  pedido.AllowPlainHttp = esquema == "http";
  pedido.TotalTimeoutMs = LimiteDownloadMs;
  pedido.MaxBytes = AtualizacaoTamanhoMaximo(Sessao());
  log.Step("Aguarda", "Termino do download");

  // With a signing key, the detached signature beside the file is fetched first and the
  // file is published only once it matches.
  const std::string assinatura = pedido.Destination + ".sig";
  HttpDownloadResult resultado;
  if (!chave.empty()) {
    log.Verifica("Assinatura do arquivo");
    // The signature request copies the main one (CA file, timeout, http permission) but gets its
    // own URL, its own destination and the small size cap.
    HttpDownloadRequest pedidoAssinatura = pedido;
    pedidoAssinatura.Url = url + ".sig";
    pedidoAssinatura.Destination = assinatura;
    pedidoAssinatura.MaxBytes = LimiteAssinaturaBytes;
    resultado = HttpDownload(pedidoAssinatura);
    if (!resultado.Ok) log.Value("Assinatura não encontrada", pedidoAssinatura.Url);
    // The Accept hook runs on the downloaded body before it is published. It returns the
    // verifier's outcome and fills motivo with its message, so a mismatch rejects the file.
    pedido.Accept = [&](const std::string& baixado, std::string& motivo) {
      const Result r = VerificaAssinaturaArquivo(chave, baixado, assinatura);
      motivo = r.Message();
      if (!r) log.Value("Assinatura inválida", motivo);
      return static_cast<bool>(r);
    };
  }
  // Without a key the file is fetched directly. With a key whose signature could not be fetched,
  // the main download is skipped and resultado keeps the failed signature result.
  if (chave.empty() || resultado.Ok) {
    bool inicio = true;
    // Only the first progress call logs the total size; every call logs bytes so far, speed and
    // the time fields.
    pedido.Progress = [&](const HttpDownloadProgress& p) {
      if (inicio) log.Value("BytesToDownload", p.BytesToDownload);
      inicio = false;
      log.Value("BytesDownloaded", p.BytesDownloaded);
      log.Value("AverageSpeed", p.AverageSpeed);
      log.Value("Hour", p.Hour);
      log.Value("Min", p.Min);
      log.Value("Sec", p.Sec);
    };
    resultado = HttpDownload(pedido);
  }
  std::error_code erro;
  // The signature file is removed after every attempt; the error_code keeps a missing file from
  // throwing.
  std::filesystem::remove(assinatura, erro);

  // A timeout answers false without setting FDownloadFail.
  if (resultado.TimedOut) {
    log.Line("-Tempo de espera esgotado;");
    return false;
  }
  log.Value("Sender", "Download");
  log.Line("AfterDownload: " + pedido.Destination);
  // Success needs both the downloader's Ok and a regular file at the destination.
  if (!resultado.Ok || !std::filesystem::is_regular_file(pedido.Destination, erro)) {
    FDownloadFail = true;
    if (!resultado.Error.empty()) log.Error(resultado.Error);
    return false;
  }
  log.Line("AfterDownload: FileOK;");
  FDownloadOK = true;
  FDownloadFile = pedido.Destination;
  log.Line("-Arquivo baixado: " + FDownloadFile + ";");
  log.Result("Sim");
  return FDownloadOK;
}
