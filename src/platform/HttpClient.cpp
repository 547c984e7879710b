#include "platform/HttpClient.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/CurlHandles.h"

namespace {

using Relogio = std::chrono::steady_clock;

// Seconds for the error texts: "10 s", "1,5 s".
std::string Segundos(long ms) {
  std::string texto = std::to_string(ms / 1000);
  const long decimos = ms % 1000 / 100;
  if (decimos != 0) texto.append(1, ',').append(std::to_string(decimos));
  return texto + " s";
}

// The sockets libcurl has open for the request. CURLINFO_ACTIVESOCKET only knows the
// connection once the transfer is over, so the sockets are followed from their opening;
// attempts that lose a connect race are closed before the transfer, which leaves one.
class Soquetes {
 public:
  static curl_socket_t Abre(void* soquetes, curlsocktype, curl_sockaddr* endereco) {
    const curl_socket_t s = socket(endereco->family, endereco->socktype | SOCK_CLOEXEC, endereco->protocol);
    if (s != CURL_SOCKET_BAD) static_cast<Soquetes*>(soquetes)->FAbertos.push_back(s);
    return s;
  }
  static int Fecha(void* soquetes, curl_socket_t s) {
    std::vector<curl_socket_t>& abertos = static_cast<Soquetes*>(soquetes)->FAbertos;
    abertos.erase(std::remove(abertos.begin(), abertos.end(), s), abertos.end());
    return close(s);
  }

  // Bytes written to the sockets that the peer has not yet acknowledged (Linux SIOCOUTQ).
  long NaFila() const {
    long total = 0;
    for (const curl_socket_t s : FAbertos) {
      int fila = 0;
      if (ioctl(s, SIOCOUTQ, &fila) == 0) total += fila;
    }
    return total;
  }

 private:
  std::vector<curl_socket_t> FAbertos;
};

// The read and stall time-outs, checked from libcurl's progress callback (called about
// once a second even when nothing moves). CURLOPT_TIMEOUT is not used: it bounds the whole
// transfer, so a volume of tens of MB never gets through a slow uplink.
//
// libcurl counts the body as sent once the kernel has taken it, while several MB may still
// sit in the socket's send buffer waiting for the peer. So the bytes still queued on the
// socket count as sending: while they go down the send is moving, and the wait for the
// answer starts only when the queue is empty. A queue that stops going down is a stall.
class Vigia {
 public:
  Vigia(CURL* curl, const HttpRequest& request, const Soquetes& soquetes)
      : FCurl(curl),
        FSoquetes(soquetes),
        FLeitura(request.ReadTimeoutMs),
        FParado(request.StallTimeoutMs),
        FTotal(request.Limits.TotalTimeoutMs),
        FInicio(Relogio::now()) {}

  std::string Razao;  // the reason phrase of the last status line
  std::string Erro;   // why the transfer was stopped, when it was

  void RespostaChegou() {
    FRespostaComecou = true;
    FUltimaResposta = Relogio::now();
  }

  // False stops the transfer, with Erro set.
  bool Continua(curl_off_t recebido, curl_off_t totalEnvio, curl_off_t enviado) {
    const auto agora = Relogio::now();
    if (agora - FInicio >= FTotal) {
      Erro = "Prazo total de " + Segundos(FTotal.count()) + " esgotado";
      return false;
    }
    if (!FConectado) {
      // Until the connection is made the connect time-out rules.
      curl_off_t pronto = 0;
      curl_easy_getinfo(FCurl, CURLINFO_PRETRANSFER_TIME_T, &pronto);
      if (pronto <= 0) return true;
      FConectado = true;
      FUltimoAvanco = agora;
    }
    if (FRespostaComecou) {
      if (recebido != FRecebido) {
        FRecebido = recebido;
        FUltimaResposta = agora;
      }
      if (agora - FUltimaResposta < FLeitura) return true;
      Erro = "Resposta do servidor parada por " + Segundos(FLeitura.count());
      return false;
    }
    const long fila = FSoquetes.NaFila();
    if (enviado != FEnviado || fila != FFila) FUltimoAvanco = agora;
    FEnviado = enviado;
    FFila = fila;
    if (enviado < totalEnvio || fila > 0) {
      FEsperaDesde.reset();
      if (agora - FUltimoAvanco < FParado) return true;
      Erro = "Envio parado sem progresso por " + Segundos(FParado.count());
      return false;
    }
    if (!FEsperaDesde) FEsperaDesde = agora;
    if (agora - *FEsperaDesde < FLeitura) return true;
    Erro = "Sem resposta do servidor em " + Segundos(FLeitura.count()) + " após o envio";
    return false;
  }

 private:
  CURL* FCurl;
  const Soquetes& FSoquetes;
  std::chrono::milliseconds FLeitura;
  std::chrono::milliseconds FParado;
  std::chrono::milliseconds FTotal;
  Relogio::time_point FInicio;
  bool FConectado = false;
  bool FRespostaComecou = false;
  Relogio::time_point FUltimoAvanco;
  Relogio::time_point FUltimaResposta;
  std::optional<Relogio::time_point> FEsperaDesde;
  curl_off_t FEnviado = -1;
  curl_off_t FRecebido = -1;
  long FFila = -1;
};

// The answer body, kept up to the request's cap: past it the transfer stops (a short
// count is a write error to libcurl) with the reason in the watcher.
struct Corpo {
  std::string& Texto;
  std::int64_t Maximo;
  Vigia& Observador;
};

size_t RecebeCorpo(char* dados, size_t tamanho, size_t n, void* destino) {
  Corpo& corpo = *static_cast<Corpo*>(destino);
  if (static_cast<std::int64_t>(corpo.Texto.size() + tamanho * n) > corpo.Maximo) {
    corpo.Observador.Erro = "Resposta do servidor maior que " + std::to_string(corpo.Maximo / 1024) + " KB";
    return 0;
  }
  corpo.Texto.append(dados, tamanho * n);
  return tamanho * n;
}

int Acompanha(void* vigia, curl_off_t, curl_off_t recebido, curl_off_t totalEnvio, curl_off_t enviado) {
  return static_cast<Vigia*>(vigia)->Continua(recebido, totalEnvio, enviado) ? 0 : 1;
}

// Every header line is answer; the reason phrase is that of the last status line
// ("HTTP/1.1 500 Falha ..." gives "Falha ..."), so a 100 Continue line is replaced.
size_t RecebeCabecalho(char* dados, size_t tamanho, size_t n, void* destino) {
  Vigia& vigia = *static_cast<Vigia*>(destino);
  vigia.RespostaChegou();
  const std::string linha(dados, tamanho * n);
  if (linha.rfind("HTTP/", 0) == 0) {
    std::string razao;
    const size_t codigo = linha.find(' ');
    const size_t espaco = codigo == std::string::npos ? std::string::npos : linha.find(' ', codigo + 1);
    if (espaco != std::string::npos) razao = linha.substr(espaco + 1);
    while (!razao.empty() && (razao.back() == '\r' || razao.back() == '\n')) razao.pop_back();
    vigia.Razao = razao;
  }
  return tamanho * n;
}

}  // namespace

HttpResponse HttpSend(const HttpRequest& request) {
  IniciaCurl();
  HttpResponse response;
  // Before the handle, which may close its socket when it is cleaned up.
  Soquetes soquetes;
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    response.Error = "libcurl não iniciou";
    return response;
  }
  CURL* c = curl.get();
  std::unique_ptr<curl_slist, CurlFree> cabecalhos;
  for (const std::string& linha : request.Headers)
    cabecalhos.reset(curl_slist_append(cabecalhos.release(), linha.c_str()));
  cabecalhos.reset(curl_slist_append(cabecalhos.release(), "Expect:"));

  char erro[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.ConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, request.VerifyPeer ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, request.VerifyPeer ? 2L : 0L);
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  if (!request.CaFile.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, request.CaFile.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  if (request.ClientPfx) {
    // libcurl copies the blob; the PFX never reaches a file.
    curl_blob certificado{const_cast<char*>(request.ClientPfx->data()), request.ClientPfx->size(),
                          CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &certificado);
    curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
    if (request.ClientPfxPassword) curl_easy_setopt(c, CURLOPT_KEYPASSWD, request.ClientPfxPassword->c_str());
  }
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  if (!request.User.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, request.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.Password.c_str());
  }
  const std::string vazio;
  if (request.Method == "HEAD") {
    // An answer to HEAD announces a body it does not carry.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.Method == "POST" || (request.Body && request.Method != "GET")) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    const std::string& corpo = request.Body ? *request.Body : vazio;
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    if (request.Method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  } else if (request.Method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, Soquetes::Abre);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &soquetes);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, Soquetes::Fecha);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &soquetes);
  Vigia vigia(c, request, soquetes);
  Corpo corpoResposta{response.Body, request.Limits.MaxAnswerBytes, vigia};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, RecebeCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &corpoResposta);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, RecebeCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &vigia);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Acompanha);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &vigia);

  const CURLcode resultado = curl_easy_perform(c);
  if (resultado != CURLE_OK) {
    std::string().swap(response.Body);
    if (!vigia.Erro.empty())
      response.Error = vigia.Erro;
    else
      response.Error = erro[0] ? std::string(erro) : std::string(curl_easy_strerror(resultado));
    return response;
  }
  response.Received = true;
  response.Reason = vigia.Razao;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
  return response;
}
