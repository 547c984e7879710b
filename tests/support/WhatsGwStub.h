#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/PythonStub.h"

// The stand-in of the WhatsGW gateway (tools/whatsgwstub/whatsgwstub.py): records every
// request with its headers and raw body, and answers with the gateway's envelope as the
// test chose.
class WhatsGwStub : public PythonStub {
 public:
  WhatsGwStub();

  // The envelope's "result" ("success" until changed; "fail" in any case is a refusal).
  void Result(const std::string& result) const;
  // "fail" for the messages of these custom ids, "success" for the others.
  void FailIds(const std::vector<std::string>& ids) const;
  // "texto" (a body that is not JSON), "sem_result" (JSON without "result"), "queda" (the
  // connection is closed unanswered); "" back to the envelope.
  void Mode(const std::string& mode) const;

  struct Request {
    std::string Method;
    std::string Path;
    std::map<std::string, std::string> Headers;
    std::string Body;  // the raw bytes received
  };
  std::vector<Request> Requests() const;

  // "http://127.0.0.1:<port>", the value for the parameter WhatsappGWURL.
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()); }
};
