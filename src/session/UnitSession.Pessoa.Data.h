#pragma once

#include <string>

#include "session/TDataModule.h"
#include "session/db/TQuery.h"
#include "session/db/TRowSet.h"

// What the company and the user records share: a person's row, its registration at the
// maker's web service and its municipality, each kept in a RowSet. The readers give the
// current row's value, or 0 / empty text when the RowSet has no row or was not loaded.
class TDataSessionPessoa : public TDataModule {
 public:
  TQuery QryPessoa{"QryPessoa"};
  TRowSet CdsPessoa{"CdsPessoa", &QryPessoa};
  TQuery QryPesRegistro{"QryPesRegistro"};
  TRowSet CdsPesRegistro{"CdsPesRegistro", &QryPesRegistro};
  TQuery QryMunicipio{"QryMunicipio"};
  TRowSet CdsMunicipio{"CdsMunicipio", &QryMunicipio};

  int IdPessoa() { return Inteiro(CdsPessoa, "ID_PESSOA"); }
  std::string CNPJCPF() { return Texto(CdsPessoa, "CNPJCPF"); }
  std::string Nome() { return Texto(CdsPessoa, "XNOME"); }
  std::string Fantasia() { return Texto(CdsPessoa, "XFANT"); }
  int IdEstado() { return Inteiro(CdsMunicipio, "CUF"); }
  std::string IdwPessoa() { return Texto(CdsPesRegistro, "IDW_PESSOA"); }

 protected:
  explicit TDataSessionPessoa(std::string name);

  // Fills CdsPessoa with the statement, then the registration of idRegistro and the
  // municipality of the person read. A failed fill is logged and leaves that RowSet empty.
  void CarregaPessoa(const std::string& sqlPessoa, int idRegistro);
  // The same with the registration of the first person the statement reads.
  void CarregaPessoas(const std::string& sqlPessoas);

  static int Inteiro(TRowSet& rowSet, const std::string& coluna);
  static std::string Texto(TRowSet& rowSet, const std::string& coluna);

 private:
  void CarregaRegistroEMunicipio(int idRegistro);
};
