// Writes the systemd unit the Debian package ships: the text -INSTALL writes for the same
// program path, so the package and a hand installation cannot drift apart.
#include <fstream>
#include <iostream>

#include "platform/ServiceManager.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::cerr << "uso: TirselUnitFile <executável instalado> <arquivo da unidade>\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << SystemdUnitText(argv[1]);
  out.close();
  if (!out) {
    std::cerr << "TirselUnitFile: não foi possível gravar " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
