#pragma once

#include <string>

// A computer as registered in CONFIG_EQUIPAMENTO_PC. The volume serial is its identity;
// name and address are refreshed at every registration.
struct TEquipamentoPC {
  int IdEquipamento = 0;  // ID_CONFIGEQUIP; 0 until registered
  std::string Nome;
  std::string IPv4;
  std::string Volume;     // eight upper-case hexadecimal digits
  bool Servidor = false;  // holds the data database at PastaBase
};
