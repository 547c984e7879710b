#pragma once

#include <optional>
#include <string>

#include "common/DateTime.h"

class TConnection;

// A backup the service recorded, as its row of SYSTEM_BACKUP_VERIFICACAO tells it.
struct TBackupRegistrado {
  int IdBackup = 0;
  std::string Arquivo;
  // The backup's moment: SYSTEM_BACKUP.DATAHORA, or the verification's moment when the
  // product has deleted that row.
  TDateTime Momento = 0;
  int Resultado = -1;  // RESULTADO; -1 while null (not verified yet)
  std::string Mensagem;
};

// What the alerts and the retention need to know of one computer's backups.
struct TEstadoVerificacao {
  // The newest backup that restored and opened (RESULTADO 1); with the drill switched
  // off, the newest backup recorded, whatever its row says.
  std::optional<TBackupRegistrado> UltimoBom;
  // The newest backup whose verification finished (RESULTADO 0 or 1); always none with
  // the drill switched off, since an old result would then never change.
  std::optional<TBackupRegistrado> UltimoConcluido;
};

// Reads both from SYSTEM_BACKUP_VERIFICACAO (rows of ID_EQUIPAMENTO = idEquipamento)
// joined with SYSTEM_BACKUP, newest by the backup's moment. Errors of the database pass.
TEstadoVerificacao LeEstadoVerificacao(TConnection& conexao, int idEquipamento, bool verificacaoLigada);

// The statement that reads the newest backup of the computer whose row meets the
// condition ("V.RESULTADO = 1"; empty for any row): ID_BACKUP, ARQUIVO, MOMENTO,
// RESULTADO, MENSAGEM.
std::string SqlUltimoBackup(int idEquipamento, const std::string& condicao);

// The parameter that switches the restore drill, read with this default everywhere.
constexpr const char* kParametroVerificar = "BackupVerificar";
constexpr int kVerificarPadrao = 1;
