#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/DateTime.h"

class TConnection;

// The rows of SYSTEM_BACKUP_VERIFICACAO, one per recorded backup archive: what the
// archive was when it was made, and the outcome of its restore drill. RESULTADO null is a
// drill still to run (or to retry), 1 a drill that passed, 0 one that failed, 2 an archive
// this service cannot check. The caller makes sure the table exists (EnsureServiceTables).
// Errors of the database layer pass.

struct TVerificacaoBackup {
  int IdBackup = 0;
  std::string Arquivo;        // the archive's ".zip" as it was published
  std::string ArquivoSha256;  // of the archive's files read in order; empty when unknown
  int Tentativas = 0;
};

// The outcome of one drill, written over the row's earlier one.
struct TResultadoVerificacao {
  std::optional<int> Resultado;  // none: the drill could not run and stays pending
  int Tabelas = 0;
  std::int64_t Registros = 0;
  std::string EntradasSha256;  // "DADOS.FBK=<hex>;XML.FBK=<hex>"
  std::int64_t DuracaoMs = 0;
  std::string Mensagem;  // why it failed; empty when it passed
};

// Adds the row of a backup just recorded, pending.
void InsereVerificacaoPendente(TConnection& conexao, int idBackup, int idEquipamento, const std::string& arquivo,
                               const std::string& sha256);

// The row of the backup; none when it has none.
std::optional<TVerificacaoBackup> LeVerificacao(TConnection& conexao, int idBackup);

// The oldest backup of the computer whose drill is pending and has had fewer than
// maxTentativas attempts; none when there is none.
std::optional<int> VerificacaoPendente(TConnection& conexao, int idEquipamento, int maxTentativas);

// Counts an attempt before the drill runs, committed at once, so a drill that never comes
// back (the process killed) still counts against its limit.
void ContaTentativaVerificacao(TConnection& conexao, int idBackup);

// Writes the outcome and its moment.
void GravaResultadoVerificacao(TConnection& conexao, int idBackup, TDateTime momento,
                               const TResultadoVerificacao& resultado);
