#include "session/UnitSession.Data.h"

#include "session/ConnectionSettings.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Parametro.Data.h"
#include "session/db/EDatabaseError.h"
#include "service/LogLines.h"

TDataSession* DataSession = nullptr;

TDataSession::TDataSession() : TDataModule("DataSession") {
  ConDADOS.BeforeConnect = [this](TConnection& connection) { ConDADOSBeforeConnect(connection); };
  ConXML.BeforeConnect = [this](TConnection& connection) { ConXMLBeforeConnect(connection); };
  FParametros = std::make_unique<TDataSessionParametro>(*this);
  DefineConexao(*FParametros, &ConDADOS, &ConXML);
}

TDataSession::~TDataSession() { SessionStop(); }

void TDataSession::ConDADOSBeforeConnect(TConnection& connection) {
  ConfiguraConexao(connection, {"DADOS", "DADOS.FDB"}, Name(), "ConDADOSBeforeConnect");
}

void TDataSession::ConXMLBeforeConnect(TConnection& connection) {
  ConfiguraConexao(connection, {"XML", "XML.FDB"}, Name(), "ConXMLBeforeConnect");
}

bool TDataSession::SessionStart() {
  LogScope log(Name(), "SessionStart");
  // Each loader runs only when the one before it succeeded.
  return FParametros->DadosParametros();
}

bool TDataSession::SessionStop() {
  LogScope log(Name(), "SessionStop");
  ConDADOS.Close();
  ConXML.Close();
  return true;
}

bool TDataSession::GravaAtualizacoes(TRowSet& client) {
  LogScope log(Name(), "GravaAtualizacoes");
  try {
    client.ApplyUpdates();
  } catch (const EDatabaseError& e) {
    FException = e.what();
    throw EDatabaseError(FException);
  }
  log.Line("-Registro(s) do " + client.Name().substr(std::min<std::size_t>(3, client.Name().size())) +
           " gravado(s) com sucesso");
  log.Result("Sim");
  return true;
}
