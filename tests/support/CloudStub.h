#pragma once

#include <string>
#include <vector>

#include "support/PythonStub.h"

// The stand-in cloud backup server (tools/cloudstub/cloudstub.py) on a free port of
// 127.0.0.1 for one test, storing into a temporary folder; stopped with the object.
class CloudStub : public PythonStub {
 public:
  explicit CloudStub(const std::string& user = "Tirsel", const std::string& password = "Quavix4816");

  // The next answers fail: mode "result-false", "error500", "reason500", "drop" or
  // "silent" (reads the body, never answers), "cut-answer" (the answer stops after its
  // headers and a few bytes); times failures (negative: all), only for
  // that part when part >= 0. "ok" stops failing. "stall" reads the first MiB of the body
  // and then no more; it comes before the part is known, so part does not apply.
  void Fail(const std::string& mode, int times = 1, int part = -1) const;
  // The next times request bodies are read at about bytesPerSecond, then answered as usual.
  void ReadSlowly(long bytesPerSecond, int times = 1) const;
  // One JSON object per request received, in order.
  std::vector<std::string> Requests() const;
  // Where the stub keeps a chain's parts and, once complete, its DADOS.FBK.
  std::string ChainFolder(const std::string& cnpjDigits, const std::string& chain) const {
    return Dir() + cnpjDigits + "/" + chain + "/";
  }
  // The chain's DADOS.FBK, which the stub joins after answering the last part: waits up to
  // the time for it, then gives its path, or an empty text when it never appeared.
  std::string JoinedDump(const std::string& cnpjDigits, const std::string& chain, int seconds = 60) const;
};
