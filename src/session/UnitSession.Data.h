#pragma once

#include <memory>
#include <string>

#include "session/TDataModule.h"
#include "session/db/TConnection.h"
#include "session/db/TRowSet.h"

class TDataAuxiliar;
class TDataSessionParametro;
class TDataSessionEquipamento;
class TDataSessionAplicativo;
class TDataSessionEmpresa;
class TDataSessionUsuario;
class TDataHttp;

// The one way every module reaches the product's databases: the data connection
// ConDADOS and the XML connection ConXML, both opened by their first statement, and the
// records of this computer, company, user, application and parameters, reloaded by
// SessionStart at every tick. One per process, the global DataSession.
class TDataSession : public TDataModule {
 public:
  TDataSession();
  ~TDataSession() override;

  TConnection ConDADOS{"ConDADOS"};
  TConnection ConXML{"ConXML"};

  // The sub-modules, created with the session and bound to its connections.
  TDataAuxiliar& Aux() { return *FAux; }
  TDataSessionParametro& Parametros() { return *FParametros; }
  TDataSessionEquipamento& Equipamento() { return *FEquipamento; }
  TDataSessionAplicativo& Aplicativo() { return *FAplicativo; }
  TDataSessionEmpresa& Empresa() { return *FEmpresa; }
  TDataSessionUsuario& Usuario() { return *FUsuario; }
  TDataHttp& Http() { return *FHttp; }

  // Whether the service object's own lines reach the log (Config.ini "LOG"/"LogAtivo").
  bool LogAtivo() const { return FLogAtivo; }
  void SetLogAtivo(bool value) { FLogAtivo = value; }

  // Runs the loaders in order and stops at the first that fails. True when all loaded;
  // errors of the database layer are not caught and reach the caller.
  bool SessionStart();
  // Closes both connections. Always true.
  bool SessionStop();

  // Writes the RowSet's pending changes back; raises EDatabaseError with the database's
  // message when a change is refused. True otherwise.
  bool GravaAtualizacoes(TRowSet& client);

  // Set connection parameters from the defaults and Config.ini; run before each connect.
  void ConDADOSBeforeConnect(TConnection& connection);
  void ConXMLBeforeConnect(TConnection& connection);

  // Display settings of the product's screens, read at session start.
  std::string FLoadModelo;
  bool FLoadThreaded = false;

 private:
  bool FLogAtivo = true;
  std::string FException;
  std::unique_ptr<TDataAuxiliar> FAux;
  std::unique_ptr<TDataSessionParametro> FParametros;
  std::unique_ptr<TDataSessionEquipamento> FEquipamento;
  std::unique_ptr<TDataSessionAplicativo> FAplicativo;
  std::unique_ptr<TDataSessionEmpresa> FEmpresa;
  std::unique_ptr<TDataSessionUsuario> FUsuario;
  std::unique_ptr<TDataHttp> FHttp;
};

// The process's session, created by the service; null until then.
extern TDataSession* DataSession;
