#pragma once

#include "session/UnitSession.Pessoa.Data.h"

// The user working in the program, reloaded at every session start. The service works
// as nobody (person 0), so every value is 0 or empty there.
class TDataSessionUsuario : public TDataSessionPessoa {
 public:
  TDataSessionUsuario();

  TQuery QryUsuario{"QryUsuario"};
  TRowSet CdsUsuario{"CdsUsuario", &QryUsuario};

  // Loads the user of that person. Always true: a failed fill is logged and leaves its
  // RowSet empty.
  bool DadosUsuario(int FIdPessoa);
  // DadosUsuario again for the loaded person.
  bool AtualizaDados();

  int IdUsuario() { return Inteiro(CdsUsuario, "ID_PESSOA"); }
};
