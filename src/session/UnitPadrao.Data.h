#pragma once

#include <string>

#include "session/TDataModule.h"
#include "session/db/TQuery.h"

class TDataSession;

// The base of every task-side data module: it ties the module's queries to a session's
// connections. The session is borrowed and must outlive the module.
class TDataPadrao : public TDataModule {
 public:
  // owner may be null; its name is only logged.
  TDataPadrao(std::string name, const TDataModule* owner, TDataSession* session);

  TQuery QryDADOS{"QryDADOS"};
  TQuery QryXML{"QryXML"};

  // The module's session, else the global DataSession; null (logged) when neither exists.
  TDataSession* GetSessao();
  void SetSessao(TDataSession* session);

 protected:
  // The session of GetSessao; raises std::runtime_error "DataSession não iniciado" when
  // there is none, so an operation's own error handling reports it.
  TDataSession& Sessao();

  // Registers a query of a derived module and attaches it to the session's connections.
  void AddQuery(TQuery& query);

 private:
  TDataSession* FSessao = nullptr;
};
