/*
 * Fills the executable record from the running process (file name, folder and version) and logs
 * each field.
 */
#include "session/UnitSession.Aplicativo.Data.h"

#include <filesystem>

#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "runtime/Versao.h"

TDataSessionAplicativo::TDataSessionAplicativo() : TDataModule("DataSessionAplicativo") {}

bool TDataSessionAplicativo::DadosAplicativo() {
  LogScope log(Name(), "DadosAplicativo");
  const std::string executavel = ExecutavelPath();
  // Only the last part of the path is kept as the name; the folder comes separately from
  // PastaExec.
  Executavel.Nome = std::filesystem::path(executavel).filename().string();
  Executavel.Caminho = PastaExec();
  Executavel.Versao = VersaoExe(executavel, true);
  log.Line("Nome = " + Executavel.Nome + ";");
  log.Line("Caminho = " + Executavel.Caminho + ";");
  log.Line("Versao = " + Executavel.Versao + ";");
  log.Result("Sim");
  return true;
}
