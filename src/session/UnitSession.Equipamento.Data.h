#pragma once

#include "session/TDataModule.h"
#include "session/TEquipamentoPC.h"

class TDataSession;

// The computer the service runs on, found or registered in the database at every session
// start; its identifier selects the schedule rows this computer executes.
class TDataSessionEquipamento : public TDataModule {
 public:
  explicit TDataSessionEquipamento(TDataSession& session);

  // Read by the tick; RegistroEquipamento writes whatever it holds.
  TEquipamentoPC EquiptoPC;

  // Reads this computer's name, address and volume serial, decides whether it is the
  // server (PastaBase holds DADOS.FDB) and registers it. False, with IdEquipamento 0, when
  // the data connection is not open. Database errors raise EDatabaseError.
  bool DadosEquipamento();

  // Writes EquiptoPC: updates the row with its volume serial, or creates one with a new
  // identifier, and sets EquiptoPC.IdEquipamento. When more than one computer claims to be
  // the server, every claim is cleared first. False when the data connection is not open;
  // database errors raise EDatabaseError.
  bool RegistroEquipamento();

 private:
  TDataSession& FSession;
};
