/*
 * Finds the newest recorded backup of one computer in SYSTEM_BACKUP_VERIFICACAO. SqlUltimoBackup
 * builds the statement for a given row condition, LeUltimo maps its first row into a
 * TBackupRegistrado, and LeEstadoVerificacao runs one query with the drill off or two with it on.
 */
#include "tasks/BackupVerificationState.h"

#include "session/UnitDataBase.Utils.h"
#include "session/db/TConnection.h"
#include "session/db/TQuery.h"

namespace {

std::optional<TBackupRegistrado> LeUltimo(TConnection& conexao, const std::string& sql) {
  const auto query = SelectSQL(conexao, sql);
  if (!query || query->IsEmpty()) return std::nullopt;
  TBackupRegistrado backup;
  backup.IdBackup = query->FieldByName("ID_BACKUP").AsInteger();
  backup.Arquivo = query->FieldByName("ARQUIVO").AsString();
  backup.Momento = query->FieldByName("MOMENTO").AsDateTime();
  // A null RESULTADO, a backup not verified yet, becomes -1.
  backup.Resultado = query->FieldByName("RESULTADO").IsNull() ? -1 : query->FieldByName("RESULTADO").AsInteger();
  backup.Mensagem = query->FieldByName("MENSAGEM").AsString();
  return backup;
}

}  // namespace

std::string SqlUltimoBackup(int idEquipamento, const std::string& condicao) {
  std::string sql =
      "SELECT FIRST 1 V.ID_BACKUP, V.ARQUIVO, COALESCE(B.DATAHORA, V.DATAHORA) AS MOMENTO, V.RESULTADO, V.MENSAGEM "
      "FROM SYSTEM_BACKUP_VERIFICACAO V LEFT JOIN SYSTEM_BACKUP B ON B.ID_BACKUP = V.ID_BACKUP "
      "WHERE V.ID_EQUIPAMENTO = ";
  sql.append(std::to_string(idEquipamento));
  // The condition is appended as given after an AND; an empty one leaves every row of the
  // computer.
  if (!condicao.empty()) sql.append(" AND ").append(condicao);
  // A backup without any moment (neither row has one) counts as the oldest.
  sql.append(" ORDER BY 3 DESC NULLS LAST, V.ID_BACKUP DESC;");
  return sql;
}

TEstadoVerificacao LeEstadoVerificacao(TConnection& conexao, int idEquipamento, bool verificacaoLigada) {
  TEstadoVerificacao estado;
  // With the drill off, UltimoBom is the newest row whatever its result, and UltimoConcluido stays
  // empty.
  if (!verificacaoLigada) {
    estado.UltimoBom = LeUltimo(conexao, SqlUltimoBackup(idEquipamento, ""));
    return estado;
  }
  estado.UltimoBom = LeUltimo(conexao, SqlUltimoBackup(idEquipamento, "V.RESULTADO = 1"));
  // The IN list leaves out null results. A backup with RESULTADO 1 can be returned by both
  // queries.
  estado.UltimoConcluido = LeUltimo(conexao, SqlUltimoBackup(idEquipamento, "V.RESULTADO IN (0, 1)"));
  return estado;
}
