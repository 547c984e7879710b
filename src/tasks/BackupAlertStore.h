#pragma once

#include <string>

#include "common/DateTime.h"

class TConnection;

// One computer's incident of one kind, as its row of SYSTEM_BACKUP_ALERTA stands.
struct TIncidenteAlerta {
  bool Existe = false;   // there is a row
  TDateTime Aberto = 0;  // when the incident opened
  bool Avisado = false;  // the opening mail went out (AVISADO)
  bool Fechado = false;  // the incident ended (FECHADO): a new failure opens a new one
  std::string Mensagem;
};

// The rows of SYSTEM_BACKUP_ALERTA, one per computer and kind. Moments are the
// database's CURRENT_TIMESTAMP. Errors of the database pass.
class BackupAlertStore {
 public:
  BackupAlertStore(TConnection& conexao, int idEquipamento) : FConexao(conexao), FIdEquipamento(idEquipamento) {}

  TIncidenteAlerta Le(const std::string& tipo) const;
  // A new incident: opened now, not told yet, with its message (cut to the column).
  void Abre(const std::string& tipo, const std::string& mensagem) const;
  // The opening mail went out.
  void MarcaAvisado(const std::string& tipo) const;
  // The incident ended (after its recovery mail, or untold).
  void MarcaFechado(const std::string& tipo) const;

 private:
  TConnection& FConexao;
  int FIdEquipamento;
};
