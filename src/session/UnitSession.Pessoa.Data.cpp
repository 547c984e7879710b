/*
 * Loads a person into three RowSets in a fixed order: the person, then the registration by an id,
 * then the municipality whose CMUN is read from the person's current row, so it must follow the
 * person fill. The readers give 0 or empty text when a RowSet is inactive, empty or lacks the
 * column.
 */
#include "session/UnitSession.Pessoa.Data.h"

#include "session/UnitDataBase.Utils.h"

TDataSessionPessoa::TDataSessionPessoa(std::string name) : TDataModule(std::move(name)) {
  AddQuery(QryPessoa);
  AddQuery(QryPesRegistro);
  AddQuery(QryMunicipio);
}

void TDataSessionPessoa::CarregaPessoa(const std::string& sqlPessoa, int idRegistro) {
  SelectSQL(CdsPessoa, QryPessoa, sqlPessoa);
  CarregaRegistroEMunicipio(idRegistro);
}

void TDataSessionPessoa::CarregaPessoas(const std::string& sqlPessoas) {
  SelectSQL(CdsPessoa, QryPessoa, sqlPessoas);
  // IdPessoa is read after the fill, so the registration follows the row the fill leaves current;
  // with no row it asks for ID_PESSOA = 0.
  CarregaRegistroEMunicipio(IdPessoa());
}

void TDataSessionPessoa::CarregaRegistroEMunicipio(int idRegistro) {
  SelectSQL(CdsPesRegistro, QryPesRegistro,
            "SELECT * FROM PESSOA_REGISTRO WHERE ID_PESSOA = " + std::to_string(idRegistro) + ";");
  // With no person row, Inteiro gives 0 and the query asks for CMUN = 0.
  SelectSQL(CdsMunicipio, QryMunicipio,
            "SELECT * FROM CIDADES         WHERE CMUN = " + std::to_string(Inteiro(CdsPessoa, "CMUN")) + ";");
}

int TDataSessionPessoa::Inteiro(TRowSet& rowSet, const std::string& coluna) {
  if (!rowSet.Active() || rowSet.IsEmpty() || !rowSet.HasField(coluna)) return 0;
  return rowSet.FieldByName(coluna).AsInteger();
}

std::string TDataSessionPessoa::Texto(TRowSet& rowSet, const std::string& coluna) {
  if (!rowSet.Active() || rowSet.IsEmpty() || !rowSet.HasField(coluna)) return {};
  return rowSet.FieldByName(coluna).AsString();
}
