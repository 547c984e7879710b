// Lays out a demo install tree: MakeDemoInstall <root> [service binary [archiver [task driver]]]
#include <exception>
#include <iostream>

#include "InstallTree.h"

int main(int argc, char** argv) {
  // The root is required, and up to three programs may follow in a fixed order, so an archiver
  // can't be given without a service binary.
  if (argc < 2 || argc > 5) {
    std::cerr << "usage: MakeDemoInstall <root> [service binary [archiver [task driver]]]\n";
    return 2;
  }
  try {
    demo::InstallTreeOptions options;
    if (argc >= 3) options.Binario = argv[2];
    if (argc >= 4) options.Arquivador = argv[3];
    if (argc == 5) options.Tarefa = argv[4];
    const demo::InstallTree tree = demo::BuildInstallTree(argv[1], options);
    std::cout << "Install tree: " << tree.Root << "\n"
              << "  program: " << tree.PastaPrograma << "\n"
              << "  databases: " << tree.Dados() << ", " << tree.Xml() << ", " << tree.One() << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "MakeDemoInstall: " << e.what() << "\n";
    return 1;
  }
}
