#pragma once

#include <string>

#include "session/UnitSession.Data.h"

// A session started as a tick starts it, for a command run from the command line, and
// the process's session while it lives: the modules that take no session of their own
// reach it through DataSession.
class SessaoDoComando {
 public:
  SessaoDoComando();
  ~SessaoDoComando();
  SessaoDoComando(const SessaoDoComando&) = delete;
  SessaoDoComando& operator=(const SessaoDoComando&) = delete;

  // Empty when the session started, or at least reached the data database, as a tick
  // goes on then too. Else why not: the database's own refusal when it cannot be
  // reached, which says more than the loader it made fail.
  std::string Inicia();
  // The same, tried again for about 5 s while another engine of this computer holds the
  // local database file: a running service's tick does, briefly, once a minute.
  std::string IniciaAguardando();

  TDataSession& Sessao() { return FSessao; }

 private:
  TDataSession FSessao;
  TDataSession* FAnterior;
};
