#pragma once

#include "common/FileHelpers.h"
#include "session/TDataModule.h"

// The running executable as other modules name it: file name, folder (with "/") and
// version as digits only ("1001" for 1.0.0.1), reloaded at every session start.
class TDataSessionAplicativo : public TDataModule {
 public:
  TDataSessionAplicativo();

  TArquivo Executavel;

  // Always true.
  bool DadosAplicativo();
};
