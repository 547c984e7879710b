#pragma once

#include "session/TDataModule.h"

// The HTTP request runner of the web-service commands, owned by the session. The service
// dispatches none of those commands, so it carries no requests yet.
class TDataHttp : public TDataModule {
 public:
  TDataHttp() : TDataModule("DataHttp") {}

  // The identifier of the last logged request; 0 while none.
  int FIdUltimaRequisicao = 0;
};
