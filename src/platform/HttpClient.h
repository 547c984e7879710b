#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One HTTP request through libcurl, waited for. Nothing is decoded or followed: no
// content decoding (some servers send made-up Content-Encoding values), no redirects,
// no cookies, and the body is sent whole with its Content-Length, without
// "Expect: 100-continue".

// Bounds of one request against a peer that is broken or hostile.
struct HttpLimits {
  // The whole request, from the connection to the answer's last byte: a peer that sends
  // its answer a byte at a time cannot hold the caller longer.
  long TotalTimeoutMs = 120000;
  // The most answer body kept; a larger answer is a failed request with nothing kept.
  std::int64_t MaxAnswerBytes = 4 << 20;
};

struct HttpRequest {
  std::string Method = "POST";
  std::string Url;
  // Header lines "Name: value" added to the request.
  std::vector<std::string> Headers;
  // Borrowed for the call; sent as it is, with any method but GET and HEAD.
  const std::string* Body = nullptr;
  // With a user, Basic authentication is sent with the first request.
  std::string User;
  std::string Password;
  // Bounds the connection (name, TCP and TLS handshake).
  long ConnectTimeoutMs = 3000;
  // The longest wait for answer bytes: for the answer to begin once the whole body has
  // left this machine, and between pieces of the answer. Not a bound on the transfer, so
  // a large body on a slow line is delivered.
  long ReadTimeoutMs = 10000;
  // While the body is being sent, the longest time without a byte moving.
  long StallTimeoutMs = 60000;
  // The request's time and answer bounds; each peer has its own (platform/PeerLimits.h).
  HttpLimits Limits;
  // For https: check the server's certificate and name (off only for test servers).
  bool VerifyPeer = true;
  // With a file, the server's certificate must chain to a CA of this PEM file alone (the
  // system's store is not consulted); empty: the system's store.
  std::string CaFile;
  // A client certificate with its key as PKCS#12 (PFX) bytes and their password, borrowed
  // for the call and handed to TLS from memory: never written to a file.
  const std::string* ClientPfx = nullptr;
  const std::string* ClientPfxPassword = nullptr;
};

struct HttpResponse {
  // False when no answer arrived (no connection, time-out, broken transfer); Error says why
  // ("Sem resposta do servidor em 10 s após o envio", "Envio parado sem progresso por
  // 60 s", "Resposta do servidor parada por 10 s", "Prazo total de 120 s esgotado" for the
  // time-outs above, "Resposta do servidor maior que 4096 KB" for the cap); Body is then
  // empty.
  bool Received = false;
  std::string Error;
  long Status = 0;
  // The status line's reason phrase, as sent.
  std::string Reason;
  std::string Body;
};

HttpResponse HttpSend(const HttpRequest& request);
