/*
 * Builds and runs the process's session. The constructor hooks each connection's BeforeConnect to
 * its configuration method, then creates the seven sub-modules and binds each to ConDADOS and
 * ConXML, so they all share the session's connections. SessionStart runs the loaders, SessionStop
 * and the destructor close both connections, and GravaAtualizacoes writes a RowSet's changes and
 * raises a refusal again.
 */
#include "session/UnitSession.Data.h"

#include "runtime/LogLines.h"
#include "session/ConnectionSettings.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitIdHttp.Data.h"
#include "session/UnitSession.Aplicativo.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Equipamento.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "session/UnitSession.Usuario.Data.h"
#include "session/db/EDatabaseError.h"

TDataSession* DataSession = nullptr;

TDataSession::TDataSession() : TDataModule("DataSession") {
  // The settings are applied in the connect hook, so every opening of a connection goes through
  // ConfiguraConexao.
  ConDADOS.BeforeConnect = [this](TConnection& connection) { ConDADOSBeforeConnect(connection); };
  ConXML.BeforeConnect = [this](TConnection& connection) { ConXMLBeforeConnect(connection); };
  FAux = std::make_unique<TDataAuxiliar>(*this);
  DefineConexao(*FAux, &ConDADOS, &ConXML);
  FParametros = std::make_unique<TDataSessionParametro>(*this);
  DefineConexao(*FParametros, &ConDADOS, &ConXML);
  FEquipamento = std::make_unique<TDataSessionEquipamento>(*this);
  DefineConexao(*FEquipamento, &ConDADOS, &ConXML);
  FAplicativo = std::make_unique<TDataSessionAplicativo>();
  DefineConexao(*FAplicativo, &ConDADOS, &ConXML);
  FEmpresa = std::make_unique<TDataSessionEmpresa>(*this);
  DefineConexao(*FEmpresa, &ConDADOS, &ConXML);
  FUsuario = std::make_unique<TDataSessionUsuario>();
  DefineConexao(*FUsuario, &ConDADOS, &ConXML);
  // TDataHttp also takes ConDADOS directly for its request log, besides the binding below.
  FHttp = std::make_unique<TDataHttp>(ConDADOS);
  DefineConexao(*FHttp, &ConDADOS, &ConXML);
}

// Closes quietly: the service's stop has already logged its SessionStop.
TDataSession::~TDataSession() {
  ConDADOS.Close();
  ConXML.Close();
}

void TDataSession::ConDADOSBeforeConnect(TConnection& connection) {
  ConfiguraConexao(connection, {"DADOS", "DADOS.FDB"}, Name(), "ConDADOSBeforeConnect");
}

void TDataSession::ConXMLBeforeConnect(TConnection& connection) {
  ConfiguraConexao(connection, {"XML", "XML.FDB"}, Name(), "ConXMLBeforeConnect");
}

bool TDataSession::SessionStart() {
  LogScope log(Name(), "SessionStart");
  // Each loader runs only when the one before it succeeded. The service works for
  // company 1 and as no user (person 0).
  return FParametros->DadosParametros() && FEquipamento->DadosEquipamento() && FAplicativo->DadosAplicativo() &&
         FEmpresa->DadosEmpresa(1) && FUsuario->DadosUsuario(0);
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
    // The message is kept in FException and raised as a new EDatabaseError, so the caller receives
    // the database's text.
    FException = e.what();
    throw EDatabaseError(FException);
  }
  // Drops the first three characters of the RowSet's name for the log line, so "CdsParametro"
  // becomes "Parametro"; a name shorter than three characters gives empty text instead of an
  // out-of-range error.
  log.Line("-Registro(s) do " + client.Name().substr(std::min<std::size_t>(3, client.Name().size())) +
           " gravado(s) com sucesso");
  log.Result("Sim");
  return true;
}
