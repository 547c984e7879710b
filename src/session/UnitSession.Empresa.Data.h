#pragma once

#include <string>
#include <vector>

#include "session/UnitSession.Pessoa.Data.h"

class TDataSession;

// The company that owns the database (person 1 in the service), reloaded at every session
// start: its person row, web registration, municipality and issuing-company row.
class TDataSessionEmpresa : public TDataSessionPessoa {
 public:
  explicit TDataSessionEmpresa(TDataSession& session);

  TQuery QryEmitente{"QryEmitente"};
  TRowSet CdsEmitente{"CdsEmitente", &QryEmitente};

  // Loads the company of that person. Always true: a failed fill is logged and leaves
  // its RowSet empty.
  bool DadosEmpresa(int FIdPessoa);
  // Loads the people of the list (registration and municipality of the first one read);
  // the issuing-company row is left as it was. Always true.
  bool DadosEmpresa(const std::vector<int>& FListIdPessoa);
  // DadosEmpresa again for the loaded person.
  bool AtualizaDados();

  std::string IE() { return Texto(CdsPessoa, "IE"); }
  int CRT() { return Inteiro(CdsPessoa, "CRT"); }
  std::string UF() { return Texto(CdsMunicipio, "UF"); }
  int IdEmpresa() { return Inteiro(CdsEmitente, "ID_PESSOA"); }
  // The companies whose data this database holds, for an IN clause: with the parameter
  // "MatrizBancoUnico" = 1 (one database shared by all companies) every issuing company,
  // "1, 4"; otherwise IdEmpresa alone.
  std::string IdEmpresaLista();
  // Not kept for the company; always empty.
  std::string Endereco() const { return {}; }
  std::string Telefone() const { return {}; }
  std::string Email() const { return {}; }

 private:
  TDataSession& FSession;
};
