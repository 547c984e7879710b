/*
 * Reads and writes SYSTEM_BACKUP_VERIFICACAO rows through UpdateSQL and SelectSQL. A row is
 * inserted with zero attempts; VerificacaoPendente picks the next such row for a computer;
 * ContaTentativaVerificacao adds an attempt before a drill; GravaResultadoVerificacao stores the
 * outcome; LeVerificacao reads a row back by backup id. Text that may be empty is stored as NULL.
 */
#include "backup/BackupVerificationTable.h"

#include "common/Utf8Text.h"
#include "session/UnitDataBase.Utils.h"
#include "session/db/TConnection.h"

namespace {

// The column's width in characters; whole characters are kept.
std::string Cabe(const std::string& texto, std::size_t largura) {
  // pos advances by Utf8CharLength once per character, so the width is counted in characters
  // rather than bytes; "ação" at width 2 keeps "aç", which is three bytes.
  std::size_t pos = 0;
  for (std::size_t caracteres = 0; pos < texto.size() && caracteres < largura; ++caracteres)
    pos += Utf8CharLength(texto, pos);
  return texto.substr(0, pos);
}

// An empty text becomes a NULL value, so a missing hash or message is stored as NULL and not as
// ''.
TValue TextoOuNulo(const std::string& texto) { return texto.empty() ? TValue() : TValue(texto); }

}  // namespace

void InsereVerificacaoPendente(TConnection& conexao, int idBackup, int idEquipamento, const std::string& arquivo,
                               const std::string& sha256) {
  // RESULTADO is not set here, so the row begins with no result and zero attempts.
  UpdateSQL(conexao,
            "INSERT INTO SYSTEM_BACKUP_VERIFICACAO (ID_BACKUP, ID_EQUIPAMENTO, ARQUIVO, ARQUIVO_SHA256, TENTATIVAS) "
            "VALUES (:ID_BACKUP, :ID_EQUIPAMENTO, :ARQUIVO, :ARQUIVO_SHA256, 0)",
            {TValue(idBackup), TValue(idEquipamento), TValue(arquivo), TextoOuNulo(sha256)});
}

std::optional<TVerificacaoBackup> LeVerificacao(TConnection& conexao, int idBackup) {
  const auto query = SelectSQL(conexao,
                               "SELECT ID_BACKUP, ARQUIVO, ARQUIVO_SHA256, TENTATIVAS FROM SYSTEM_BACKUP_VERIFICACAO "
                               "WHERE ID_BACKUP = " +
                                   std::to_string(idBackup) + ";");
  // No row for the id yields nullopt.
  if (query->IsEmpty()) return std::nullopt;
  TVerificacaoBackup linha;
  linha.IdBackup = query->FieldByName("ID_BACKUP").AsInteger();
  linha.Arquivo = query->FieldByName("ARQUIVO").AsString();
  linha.ArquivoSha256 = query->FieldByName("ARQUIVO_SHA256").AsString();
  linha.Tentativas = query->FieldByName("TENTATIVAS").AsInteger();
  return linha;
}

std::optional<int> VerificacaoPendente(TConnection& conexao, int idEquipamento, int maxTentativas) {
  // FIRST 1 with ORDER BY ID_BACKUP picks the lowest id among this computer's rows without a
  // result that are still under the limit; with maxTentativas 3, a row at 3 attempts is skipped.
  const auto query = SelectSQL(conexao, "SELECT FIRST 1 ID_BACKUP FROM SYSTEM_BACKUP_VERIFICACAO WHERE (RESULTADO IS "
                                        "NULL) AND (ID_EQUIPAMENTO = " +
                                            std::to_string(idEquipamento) + ") AND (TENTATIVAS < " +
                                            std::to_string(maxTentativas) + ") ORDER BY ID_BACKUP;");
  if (query->IsEmpty()) return std::nullopt;
  return query->FieldByName("ID_BACKUP").AsInteger();
}

void ContaTentativaVerificacao(TConnection& conexao, int idBackup) {
  // The increment is done in SQL, so it builds on the stored count and not on a value read
  // earlier.
  UpdateSQL(conexao, "UPDATE SYSTEM_BACKUP_VERIFICACAO SET TENTATIVAS = TENTATIVAS + 1 WHERE ID_BACKUP = " +
                         std::to_string(idBackup) + ";");
}

void GravaResultadoVerificacao(TConnection& conexao, int idBackup, TDateTime momento,
                               const TResultadoVerificacao& resultado) {
  // Counts of a drill that did not pass would read as a database that holds that much.
  const bool passou = resultado.Resultado == 1;
  // A Resultado of none writes NULL, so the row stays pending. TABELAS and REGISTROS are written
  // only for result 1 and are NULL otherwise. EntradasSha256 is cut to 512 characters and Mensagem
  // to 1000, and DuracaoMs is narrowed to int.
  UpdateSQL(conexao,
            "UPDATE SYSTEM_BACKUP_VERIFICACAO SET DATAHORA = :DATAHORA, RESULTADO = :RESULTADO, TABELAS = :TABELAS, "
            "REGISTROS = :REGISTROS, ENTRADAS_SHA256 = :ENTRADAS_SHA256, DURACAO_MS = :DURACAO_MS, "
            "MENSAGEM = :MENSAGEM WHERE ID_BACKUP = :ID_BACKUP",
            {TValue::FromDateTime(momento), resultado.Resultado ? TValue(*resultado.Resultado) : TValue(),
             passou ? TValue(resultado.Tabelas) : TValue(), passou ? TValue(resultado.Registros) : TValue(),
             TextoOuNulo(Cabe(resultado.EntradasSha256, 512)),
             TValue(static_cast<int>(resultado.DuracaoMs)), TextoOuNulo(Cabe(resultado.Mensagem, 1000)),
             TValue(idBackup)});
}
