#pragma once

#include <functional>
#include <string>

// The service object's own way into the log: its lines pass only while the session
// exists and has logging switched on, so an operator can silence the service's lines
// while the data modules keep writing theirs.
class ServiceLogGate {
 public:
  // logAtivo answers whether the session exists and its log switch is on.
  explicit ServiceLogGate(std::function<bool()> logAtivo);
  void AdicionaLog(const std::string& linha) const;

 private:
  std::function<bool()> FLogAtivo;
};
