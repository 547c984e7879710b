#include <string>

#include "commands/UnitOperacao.Data.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"

// The CTe component and its printed form with the product's fixed values; nothing in the
// system transmits or prints a CTe.
bool TDataOperacao::ConfiguraCTe() {
  LogScope log(Name(), "ConfiguraCTe");
  GaranteEmitente();
  const std::string pastaEmitente = PastaExec() + "Arquivos/" + NomePasta() + "/";
  FConfiguracoesCTe.ArquivoPFX = pastaEmitente + "Certificado Digital/" + NomePasta() + ".pfx";
  FConfiguracoesCTe.PathSalvar = pastaEmitente + "CTe";
  FConfiguracoesCTe.PathSchemas = PastaExec() + "Schemas/CTe";
  FConfiguracoesCTe.UF = "GO";
  FConfiguracoesCTe.ModeloDF = 57;
  FConfiguracoesCTe.Configurado = true;
  log.Result("Sim");
  return true;
}

bool TDataOperacao::ConfiguraDACTe() {
  LogScope log(Name(), "ConfiguraDACTe");
  GaranteEmitente();
  FDACTe.PathPDF = PastaExec() + "Arquivos/" + NomePasta() + "/CTe/PDF";
  FDACTe.Sistema = "Tirsel - Mercatil";
  FDACTe.Usuario = "SERVIDOR";
  FDACTe.MostraPreview = false;
  FDACTe.Configurado = true;
  log.Result("Sim");
  return true;
}
