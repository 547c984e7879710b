#pragma once

#include <string>
#include <vector>

#include "support/PythonStub.h"

// The stand-in of the maker's web API (tools/webapistub/webapistub.py): records every
// request of any method and answers as the test chose.
class WebApiStub : public PythonStub {
 public:
  // key: the content key the stub deciphers envelopes with.
  explicit WebApiStub(const std::string& key = "quavix4816");

  // "006", "007", "008" (the reply object with that Codigo), "texto" (a 2xx body that is
  // not JSON), "erro500", "queda" (the connection is closed unanswered); until changed.
  void Mode(const std::string& mode) const;
  // The same, with the reply object's Conteudo set to this text instead of the request's
  // deciphered content, which it echoes otherwise.
  void Answer(const std::string& conteudo, const std::string& mode = "006") const;

  struct Request {
    std::string Method;
    std::string Path;
    std::string ContentType;
    std::string Body;      // the raw bytes received
    bool HasConteudo = false;
    std::string Conteudo;  // the envelope's Conteudo deciphered, as UTF-8
  };
  std::vector<Request> Requests() const;

  // "http://127.0.0.1:<port>/"
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/"; }
};
