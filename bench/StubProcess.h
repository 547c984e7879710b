#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// One of the stand-in servers of tools/ (a Python script) run on a free port of
// 127.0.0.1 with its folder, for the life of the object.
class StubProcess {
 public:
  StubProcess(const std::string& script, const std::string& dir);
  ~StubProcess();
  StubProcess(const StubProcess&) = delete;
  StubProcess& operator=(const StubProcess&) = delete;

  int Port() const { return FPort; }

 private:
  pid_t FPid = -1;
  int FPort = 0;
};

}  // namespace bench
