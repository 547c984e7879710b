#pragma once

#include "common/UniqueFd.h"

// A server on a free port of 127.0.0.1 that lets clients connect and never says a word,
// as a hung server or a wrong port behind a firewall that accepts looks to a client. The
// system completes the connections; nobody ever reads them.
class SilentServer {
 public:
  SilentServer();

  int Port() const { return FPort; }
  // How many connections arrived since the last call.
  int TakeConnections();

 private:
  UniqueFd FListener;
  int FPort = 0;
};
