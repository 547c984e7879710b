#pragma once

#include <string>

namespace demo {

// Where an install tree's parts are: <Root>/<program folder>/ holds the service binary
// and its Config.ini and Log/, <Root>/Base/ holds DADOS.FDB, XML.FDB and ONE.FDB.
struct InstallTree {
  std::string Root;
  std::string PastaPrograma;  // with a trailing "/"
  std::string PastaBase;      // with a trailing "/"
  std::string Executavel;     // the service binary's path inside the tree
  std::string Tarefa;         // the task driver's path inside the tree

  std::string Dados() const { return PastaBase + "DADOS.FDB"; }
  std::string Xml() const { return PastaBase + "XML.FDB"; }
  std::string One() const { return PastaBase + "ONE.FDB"; }
};

struct InstallTreeOptions {
  std::string PastaPrograma = "Servico";
  // The binary copied into the program folder; empty leaves the folder without one.
  std::string Binario;
  // The archiver command copied beside it as "TirselRar"; empty leaves it out.
  std::string Arquivador;
  // The task driver copied beside it as "TirselTarefa"; empty leaves it out.
  std::string Tarefa;
  // Fill DADOS.FDB with the demo shop (company, backup configuration, parameters).
  bool LojaDemo = true;
  // Where the databases' templates are kept (see CreateDatabaseFromScripts); empty builds
  // each database from its scripts.
  std::string PastaModelos;
};

// Lays out the tree under root. Databases that already exist are kept as they are, so
// a second run only refreshes the binary. Throws std::runtime_error on failure.
InstallTree BuildInstallTree(const std::string& root, const InstallTreeOptions& options = {});

}  // namespace demo
