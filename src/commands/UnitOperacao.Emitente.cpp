/*
 * Picks the issuer of an operation and keeps it in FEmitente: the person on the document's
 * operation when one is found, otherwise person 1. CarregaEmitente fills the id, name and state
 * from the person view and logs them. GaranteEmitente loads person 1 only while no issuer is set.
 * NomePasta and LeCertificado read FEmitente, so a load must come before them.
 */
#include <string>

#include "commands/UnitOperacao.Data.h"
#include "runtime/Log.h"
#include "common/NomeArquivoSeguro.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

// The issuer of the document's operation, else person 1. documento is one of the three
// names below, never a caller's text.
std::string ConsultaEmitente(const std::string& documento) {
  // The WHERE uses the document table's own id column: NFCOMPRA uses ID_NFCOMPRA, NFCE uses
  // ID_NFCE, and any other name falls to ID_NFE.
  const std::string chave = documento == "NFCOMPRA" ? "ID_NFCOMPRA" : documento == "NFCE" ? "ID_NFCE" : "ID_NFE";
  // COALESCE gives person 1 when the document has no operation or no issuer. The outer query still
  // returns no row when the chosen person is not in EMITENTES.
  std::string sql =
      "SELECT emt.ID_PESSOA FROM EMITENTES emt WHERE emt.ID_PESSOA = COALESCE((SELECT opr.ID_EMITENTE FROM ";
  sql.append(documento).append(" doc LEFT JOIN OPERACAO opr ON opr.ID_OPERACAO = doc.ID_OPERACAO WHERE doc.");
  sql.append(chave).append(" = :ID_DOCUMENTO),1);");
  return sql;
}

}  // namespace

void TDataOperacao::CarregaEmitente(const std::string& documento, int FIdDocumento) {
  TConnection& dados = Sessao().ConDADOS;
  int idPessoa = 1;
  if (!documento.empty() && FIdDocumento > 0) {
    const auto emitente = SelectSQL(dados, ConsultaEmitente(documento), {FIdDocumento});
    // A missing row or a non-positive id keeps person 1.
    if (!emitente->IsEmpty() && emitente->Field(0).AsInteger() > 0) idPessoa = emitente->Field(0).AsInteger();
  }
  const auto pessoa = SelectSQL(
      dados, "SELECT ID_PESSOA, XNOME, UF FROM VIEW_DADOS_PESSOA_NF WHERE ID_PESSOA = :ID_PESSOA", {idPessoa});
  // The reset comes first, so a person with no row in the view leaves Nome and UF empty instead of
  // keeping the previous issuer's values.
  FEmitente = TEmitenteNF{};
  FEmitente.IdPessoa = idPessoa;
  if (!pessoa->IsEmpty()) {
    FEmitente.Nome = pessoa->FieldByName("XNOME").AsString();
    FEmitente.UF = pessoa->FieldByName("UF").AsString();
  }
  AdicionaLog(ValueLine("Emitente", std::to_string(FEmitente.IdPessoa) + " - " + FEmitente.Nome));
}

void TDataOperacao::GaranteEmitente() {
  if (FEmitente.IdPessoa == 0) CarregaEmitente("", 0);
}

std::string TDataOperacao::NomePasta() const { return NomeArquivoSeguro(FEmitente.Nome); }

void TDataOperacao::LeCertificado() {
  FQryCertificado = SelectSQL(Sessao().ConDADOS, "SELECT * FROM CONFIG_CERTIFICADO WHERE ID_EMITENTE = :ID_EMITENTE",
                              {FEmitente.IdPessoa});
}
