/*
 * Downloads a URL into a file through libcurl after refusing unparsable, non-http(s) or unallowed
 * plain-http URLs. The body goes to an AtomicFile as it arrives, and Commit is called only after a
 * 2xx status, no size, write or time-out failure and an optional Accept check. Transferencia is
 * the state shared by the write callback Grava and the progress callback AcompanhaTotal. It also
 * builds the progress reports sent to the caller at a set interval.
 */
#include "platform/HttpDownload.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

#include "common/AtomicFile.h"
#include "platform/CurlHandles.h"

namespace {

// The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values.
std::string Minusculo(std::string texto) {
  std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::tolower(c); });
  return texto;
}

using Relogio = std::chrono::steady_clock;

// The state libcurl's callbacks share: the file being filled and the progress reports.
struct Transferencia {
  Transferencia(const HttpDownloadRequest& pedido, AtomicFile& arquivo) : Pedido(pedido), Arquivo(arquivo) {}

  const HttpDownloadRequest& Pedido;
  AtomicFile& Arquivo;
  CURL* Curl = nullptr;
  std::string ErroEscrita;
  // Set when Grava's own count passes MaxBytes, apart from libcurl's refusal of an announced
  // length.
  bool Excedeu = false;
  std::int64_t Recebido = 0;
  // The expected size, 0 while unknown; set from Content-Length in Grava or by the progress
  // callback.
  std::int64_t Total = 0;
  bool Cabecalhos = false;
  Relogio::time_point Inicio = Relogio::now();
  // Starts at the clock's epoch, so the first unforced report is never held back.
  Relogio::time_point UltimoRelato;

  HttpDownloadProgress Progresso() const {
    HttpDownloadProgress p;
    p.BytesToDownload = Total;
    p.BytesDownloaded = Recebido;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - Inicio).count();
    // Average bytes per second since the start: 3,000,000 bytes in 1,500 ms gives 2,000,000 B/s.
    // With 6,000,000 bytes left, resta is 3, i.e. 0 h 0 min 3 s.
    p.AverageSpeed = ms > 0 ? Recebido * 1000 / ms : 0;
    if (p.AverageSpeed > 0 && Total > Recebido) {
      const std::int64_t resta = (Total - Recebido) / p.AverageSpeed;
      p.Hour = static_cast<int>(resta / 3600);
      p.Min = static_cast<int>(resta / 60 % 60);
      p.Sec = static_cast<int>(resta % 60);
    }
    return p;
  }

  void Relata(bool forcado) {
    if (!Pedido.Progress) return;
    const auto agora = Relogio::now();
    // At most one unforced report per ProgressIntervalMs; forced ones come with the first body
    // bytes and at the end.
    if (!forcado && agora - UltimoRelato < std::chrono::milliseconds(Pedido.ProgressIntervalMs)) return;
    UltimoRelato = agora;
    Pedido.Progress(Progresso());
  }
};

size_t Grava(char* dados, size_t tamanho, size_t n, void* estado) {
  Transferencia& t = *static_cast<Transferencia*>(estado);
  if (!t.Cabecalhos) {
    // The first body bytes: the headers are complete, so the size is known if announced.
    t.Cabecalhos = true;
    curl_off_t anunciado = -1;
    if (curl_easy_getinfo(t.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado) == CURLE_OK && anunciado > 0)
      t.Total = anunciado;
    t.Relata(true);
  }
  // Counted before writing, so that nothing past the limit reaches the disk.
  if (t.Pedido.MaxBytes > 0 && t.Recebido + static_cast<std::int64_t>(tamanho * n) > t.Pedido.MaxBytes) {
    // A short count makes libcurl end the transfer; Excedeu lets the result say TooLarge rather
    // than a write error.
    t.Excedeu = true;
    return 0;
  }
  if (const Result r = t.Arquivo.Write(dados, tamanho * n); !r) {
    t.ErroEscrita = r.Message();
    return 0;
  }
  t.Recebido += static_cast<std::int64_t>(tamanho * n);
  t.Relata(false);
  return tamanho * n;
}

int AcompanhaTotal(void* estado, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
  Transferencia& t = *static_cast<Transferencia*>(estado);
  // Only a positive total is kept, and returning 0 always lets the transfer go on.
  if (total > 0) t.Total = total;
  return 0;
}

}  // namespace

// Lowercases scheme and host from libcurl's URL parser; false when the URL does not parse or
// either part cannot be read.
bool HttpUrlSchemeHost(const std::string& url, std::string& scheme, std::string& host) {
  IniciaCurl();
  std::unique_ptr<CURLU, CurlFree> partes(curl_url());
  if (!partes || curl_url_set(partes.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* texto = nullptr;
  if (curl_url_get(partes.get(), CURLUPART_SCHEME, &texto, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, CurlFree> s(texto);
  if (curl_url_get(partes.get(), CURLUPART_HOST, &texto, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, CurlFree> h(texto);
  scheme = Minusculo(s.get());
  host = Minusculo(h.get());
  return true;
}

HttpDownloadResult HttpDownload(const HttpDownloadRequest& request) {
  HttpDownloadResult result;
  std::string scheme, host;
  // Only http and https pass, so an ftp URL is Refused, meaning nothing was attempted.
  if (!HttpUrlSchemeHost(request.Url, scheme, host) || (scheme != "https" && scheme != "http")) {
    result.Refused = true;
    result.Error = "Endereço inválido para download: " + request.Url;
    return result;
  }
  if (scheme == "http" && !request.AllowPlainHttp) {
    result.Refused = true;
    result.Error = "Download por http sem TLS não permitido: " + request.Url;
    return result;
  }
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    result.Error = "libcurl não iniciou";
    return result;
  }
  AtomicFile arquivo;
  if (const Result r = arquivo.Create(request.Destination, 0644); !r) {
    result.Error = r.Message();
    return result;
  }
  Transferencia t(request, arquivo);
  t.Curl = curl.get();
  char erro[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
  // libcurl itself is limited to the same schemes.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.AllowPlainHttp ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.ConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.TotalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.CaFile.c_str());
  // Error statuses end the transfer before their body reaches the file.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // libcurl refuses an announced length over the limit before the body; the body itself is
  // counted in Grava, since this libcurl does not stop an unannounced one.
  if (request.MaxBytes > 0) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Grava);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AcompanhaTotal);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

  const CURLcode resultado = curl_easy_perform(c);
  // Read even on failure, so a FAILONERROR stop reports its status, such as 404; Bytes is what was
  // written so far.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.Status);
  result.Bytes = t.Recebido;
  if (resultado != CURLE_OK) {
    result.TimedOut = resultado == CURLE_OPERATION_TIMEDOUT;
    // Either limit counts: Grava's own count or libcurl's refusal of an announced length.
    result.TooLarge = t.Excedeu || resultado == CURLE_FILESIZE_EXCEEDED;
    if (result.TooLarge)
      result.Error = "Arquivo excede o limite de " + std::to_string(request.MaxBytes) + " bytes para download: " + request.Url;
    else if (!t.ErroEscrita.empty())
      result.Error = t.ErroEscrita;
    else
      result.Error = erro[0] ? std::string(erro) : std::string(curl_easy_strerror(resultado));
    return result;
  }
  // FAILONERROR has already ended 4xx and 5xx, and redirects are not followed, so a 301 arrives
  // here with its body in the file, which is never committed.
  if (result.Status < 200 || result.Status > 299) {
    result.Error = "Resposta " + std::to_string(result.Status) + " sem o arquivo";
    return result;
  }
  // A forced last report gives the caller the complete count.
  t.Relata(true);
  if (request.Accept) {
    std::string motivo;
    // Accept sees the written file before Commit; a refusal returns without committing it.
    if (!request.Accept(arquivo.Path(), motivo)) {
      result.Error = motivo;
      return result;
    }
  }
  if (const Result r = arquivo.Commit(); !r) {
    result.Error = r.Message();
    return result;
  }
  result.Ok = true;
  return result;
}
