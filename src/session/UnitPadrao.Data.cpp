/*
 * Binds a data module's queries to a session's two connections and resolves which session the
 * module uses. The constructor registers QryDADOS and QryXML, then SetSessao attaches every
 * registered query through DefineConexao. AddQuery repeats that binding, so a query a derived
 * module registers later is attached too.
 */
#include "session/UnitPadrao.Data.h"

#include <exception>
#include <stdexcept>

#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

TDataPadrao::TDataPadrao(std::string name, const TDataModule* owner, TDataSession* session)
    : TDataModule(std::move(name)) {
  TDataModule::AddQuery(QryDADOS);
  TDataModule::AddQuery(QryXML);
  LogScope log(Name(), "Create");
  try {
    log.Value("AOwner", owner ? owner->Name() : "nil");
    log.Value("ASession", session ? session->Name() : "nil");
    // Errors here are logged, not raised, so the module is still constructed when binding to the
    // session fails.
    SetSessao(session);
  } catch (const std::exception& e) {
    log.Error(e.what());
  }
}

TDataSession* TDataPadrao::GetSessao() {
  if (!FSessao) {
    // Only the lookup falls back to the global session; FSessao stays null, so AddQuery does not
    // bind new queries to it.
    if (DataSession) return DataSession;
    AdicionaLog("-DataSession não iniciado;");
    return nullptr;
  }
  return FSessao;
}

TDataSession& TDataPadrao::Sessao() {
  TDataSession* sessao = GetSessao();
  if (!sessao) throw std::runtime_error("DataSession não iniciado");
  return *sessao;
}

void TDataPadrao::SetSessao(TDataSession* session) {
  LogScope log(Name(), "SetSessao");
  try {
    log.Value("Value", session ? session->Name() : "nil");
    FSessao = session;
    if (session) DefineConexao(*this, &session->ConDADOS, &session->ConXML);
  } catch (const std::exception& e) {
    log.Error(e.what());
  }
}

void TDataPadrao::AddQuery(TQuery& query) {
  TDataModule::AddQuery(query);
  if (FSessao) DefineConexao(*this, &FSessao->ConDADOS, &FSessao->ConXML);
}
