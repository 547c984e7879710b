/*
 * Loads a user by person id: person, registration and municipality through CarregaPessoa, then the
 * USUARIOS row with the same id. AtualizaDados repeats this for the person now in CdsPessoa.
 */
#include "session/UnitSession.Usuario.Data.h"

#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"

TDataSessionUsuario::TDataSessionUsuario() : TDataSessionPessoa("DataSessionUsuario") { AddQuery(QryUsuario); }

bool TDataSessionUsuario::DadosUsuario(int FIdPessoa) {
  LogScope log(Name(), "DadosUsuario");
  log.Value("FIdPessoa", FIdPessoa);
  const std::string id = std::to_string(FIdPessoa);
  CarregaPessoa("SELECT * FROM PESSOAS         WHERE ID_PESSOA = " + id + ";", FIdPessoa);
  SelectSQL(CdsUsuario, QryUsuario, "SELECT * FROM USUARIOS        WHERE ID_PESSOA = " + id + ";");
  log.Result("Sim");
  return true;
}

bool TDataSessionUsuario::AtualizaDados() {
  LogScope log(Name(), "AtualizaDados");
  // The id is read before the reload replaces CdsPessoa.
  if (!DadosUsuario(IdPessoa())) return false;
  log.Result("Sim");
  return true;
}
