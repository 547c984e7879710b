/*
 * Keeps one computer's backup incidents in SYSTEM_BACKUP_ALERTA, one row per computer and kind. Le
 * reads the row into TIncidenteAlerta, with null AVISADO and FECHADO read as not told and not
 * closed. Abre inserts or resets the row, and MarcaAvisado and MarcaFechado stamp it. Every moment
 * is the database's CURRENT_TIMESTAMP, not the service's clock.
 */
#include "tasks/BackupAlertStore.h"

#include "common/TextHelpers.h"
#include "common/Utf8Text.h"
#include "session/UnitDataBase.Utils.h"
#include "session/db/TConnection.h"
#include "session/db/TQuery.h"
#include "session/db/TValue.h"

namespace {

// MENSAGEM holds 1000 characters; the text is cut at a whole character.
std::string CortaMensagem(const std::string& texto) {
  // The count is in UTF-8 characters, not bytes: 1000 two-byte characters keep 2000 bytes, and a
  // text of 999 characters comes back whole.
  constexpr std::size_t kMaximo = 1000;
  std::size_t pos = 0, caracteres = 0;
  while (pos < texto.size() && caracteres < kMaximo) {
    pos += Utf8CharLength(texto, pos);
    ++caracteres;
  }
  return texto.substr(0, pos);
}

}  // namespace

TIncidenteAlerta BackupAlertStore::Le(const std::string& tipo) const {
  TIncidenteAlerta incidente;
  std::string sql = "SELECT ABERTO, AVISADO, FECHADO, MENSAGEM FROM SYSTEM_BACKUP_ALERTA WHERE ID_EQUIPAMENTO = ";
  sql.append(std::to_string(FIdEquipamento)).append(" AND TIPO = ").append(QuotedStr(tipo)).append(";");
  const auto linha = SelectSQL(FConexao, sql);
  // Without a row, Existe stays false and the other fields keep their defaults.
  if (!linha || linha->IsEmpty()) return incidente;
  TQuery& query = *linha;
  incidente.Existe = true;
  incidente.Aberto = query.FieldByName("ABERTO").AsDateTime();
  incidente.Avisado = !query.FieldByName("AVISADO").IsNull();
  incidente.Fechado = !query.FieldByName("FECHADO").IsNull();
  incidente.Mensagem = query.FieldByName("MENSAGEM").AsString();
  return incidente;
}

void BackupAlertStore::Abre(const std::string& tipo, const std::string& mensagem) const {
  // MATCHING updates the existing row of that computer and kind. A closed incident's row is
  // reused: ABERTO moves to now and AVISADO and FECHADO are cleared, so it reads as a new incident
  // that has not been told.
  UpdateSQL(FConexao,
            "UPDATE OR INSERT INTO SYSTEM_BACKUP_ALERTA (ID_EQUIPAMENTO, TIPO, ABERTO, AVISADO, FECHADO, MENSAGEM) "
            "VALUES (:ID, :TIPO, CURRENT_TIMESTAMP, NULL, NULL, :MENSAGEM) MATCHING (ID_EQUIPAMENTO, TIPO)",
            {TValue(FIdEquipamento), TValue(tipo), TValue(CortaMensagem(mensagem))});
}

void BackupAlertStore::MarcaAvisado(const std::string& tipo) const {
  // Without a matching row the update changes nothing.
  UpdateSQL(FConexao,
            "UPDATE SYSTEM_BACKUP_ALERTA SET AVISADO = CURRENT_TIMESTAMP WHERE ID_EQUIPAMENTO = :ID AND TIPO = :TIPO",
            {TValue(FIdEquipamento), TValue(tipo)});
}

void BackupAlertStore::MarcaFechado(const std::string& tipo) const {
  UpdateSQL(FConexao,
            "UPDATE SYSTEM_BACKUP_ALERTA SET FECHADO = CURRENT_TIMESTAMP WHERE ID_EQUIPAMENTO = :ID AND TIPO = :TIPO",
            {TValue(FIdEquipamento), TValue(tipo)});
}
