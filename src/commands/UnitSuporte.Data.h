#pragma once

#include <string>

#include "session/UnitPadrao.Data.h"

class TDataSession;

// The shop's monthly closing for its accountant: the month's NFe and NFCe XML files
// exported by status into group folders, one ZIP archive per group, the closing recorded
// (SISTEMA_FECHAMENTO and its files) and mailed to the company and its accountant. Logs
// under "DataSuporte". Created on the session for one command and freed after it.
class TDataSuporte : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataSuporte(const TDataModule* owner, TDataSession* session);
  ~TDataSuporte() override;

  // FMes: the month to close, its digits read as MM then yyyy ("02/2024" or "022024");
  // empty closes the previous month. With FEnviarEmail a one-time row is queued that mails
  // the closing. False when a step failed.
  bool ComandoExecutaFechamentoMensal(const std::string& FMes, bool FEnviarEmail);
  // Mails the archives of the closing FIdFechamento to the company (first address as
  // recipient, the others as copies) and to its accountant (copies).
  bool ComandoEnviaEmailFechamentoMensal(int FIdFechamento);
};
