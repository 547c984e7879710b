#include "session/UnitSession.Empresa.Data.h"

#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

TDataSessionEmpresa::TDataSessionEmpresa(TDataSession& session)
    : TDataSessionPessoa("DataSessionEmpresa"), FSession(session) {
  AddQuery(QryEmitente);
}

bool TDataSessionEmpresa::DadosEmpresa(int FIdPessoa) {
  LogScope log(Name(), "DadosEmpresa");
  log.Value("FIdPessoa", FIdPessoa);
  const std::string id = std::to_string(FIdPessoa);
  CarregaPessoa("SELECT * FROM PESSOAS         WHERE ID_PESSOA = " + id + ";", FIdPessoa);
  SelectSQL(CdsEmitente, QryEmitente, "SELECT * FROM EMITENTES       WHERE ID_PESSOA = " + id + ";");
  log.Result("Sim");
  return true;
}

bool TDataSessionEmpresa::DadosEmpresa(const std::vector<int>& FListIdPessoa) {
  LogScope log(Name(), "DadosEmpresa");
  // Identifiers travel as numbers, so the list cannot carry anything but numbers into SQL.
  std::string lista;
  for (int id : FListIdPessoa) lista += (lista.empty() ? "" : ", ") + std::to_string(id);
  log.Value("FListIdPessoa", lista);
  CarregaPessoas("SELECT * FROM PESSOAS         WHERE ID_PESSOA IN (" + lista + ");");
  log.Result("Sim");
  return true;
}

bool TDataSessionEmpresa::AtualizaDados() {
  LogScope log(Name(), "AtualizaDados");
  if (!DadosEmpresa(IdPessoa())) return false;
  log.Result("Sim");
  return true;
}

std::string TDataSessionEmpresa::IdEmpresaLista() {
  if (FSession.Parametros().Parametro("MatrizBancoUnico", 0).AsInteger() != 1) return std::to_string(IdEmpresa());
  // CdsEmitente holds only the loaded company's own issuer row; a shared database serves
  // every issuing company in it, so the list is read from the whole table.
  const auto emitentes = SelectSQL(FSession.ConDADOS, "SELECT ID_PESSOA FROM EMITENTES ORDER BY ID_PESSOA;");
  return RetornaInSQL(*emitentes, "ID_PESSOA", ", ");
}
