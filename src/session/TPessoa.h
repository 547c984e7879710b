#pragma once

#include <string>
#include <vector>

// A person as the commands read it (PESSOAS with its PESSOA_EMAILS): the company, its
// accountant. Empty until filled by TDataAuxiliar::PessoaFromId.
struct TPessoa {
  int Id = 0;                       // ID_PESSOA
  std::string Nome;                 // XNOME
  std::string Fantasia;             // XFANT
  std::string CNPJCPF;
  std::string IE;
  std::vector<std::string> Emails;  // as the database gives them, blank addresses left out
};
