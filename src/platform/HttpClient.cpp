#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <memory>

namespace {

// libcurl's global set-up runs once, before the first handle.
void IniciaCurl() {
  static const bool pronto = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)pronto;
}

size_t RecebeCorpo(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tamanho * n);
  return tamanho * n;
}

// The reason phrase of the last status line ("HTTP/1.1 500 Falha ..." gives "Falha ...");
// a 100 Continue line is replaced by the final one.
size_t RecebeCabecalho(char* dados, size_t tamanho, size_t n, void* destino) {
  const std::string linha(dados, tamanho * n);
  if (linha.rfind("HTTP/", 0) == 0) {
    std::string razao;
    const size_t codigo = linha.find(' ');
    const size_t espaco = codigo == std::string::npos ? std::string::npos : linha.find(' ', codigo + 1);
    if (espaco != std::string::npos) razao = linha.substr(espaco + 1);
    while (!razao.empty() && (razao.back() == '\r' || razao.back() == '\n')) razao.pop_back();
    *static_cast<std::string*>(destino) = razao;
  }
  return tamanho * n;
}

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* lista) const { curl_slist_free_all(lista); }
};

}  // namespace

HttpResponse HttpSend(const HttpRequest& request) {
  IniciaCurl();
  HttpResponse response;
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
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.TimeoutMs);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, request.VerifyPeer ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, request.VerifyPeer ? 2L : 0L);
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  if (!request.User.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, request.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.Password.c_str());
  }
  const std::string vazio;
  if (request.Method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    const std::string& corpo = request.Body ? *request.Body : vazio;
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
  } else if (request.Method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, RecebeCorpo);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.Body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, RecebeCabecalho);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.Reason);

  const CURLcode resultado = curl_easy_perform(c);
  if (resultado != CURLE_OK) {
    response.Error = erro[0] ? std::string(erro) : std::string(curl_easy_strerror(resultado));
    return response;
  }
  response.Received = true;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
  return response;
}
