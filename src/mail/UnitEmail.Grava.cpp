/*
 * Checks and stores the composed message. DadosEmailOK stamps the time and validates recipients
 * and subject. When the subject is blank it takes an attachment's name instead. GravaDadosEmail
 * posts pending edits, then in one transaction reserves the identifier, writes the message row
 * (whose after-update hook relabels the attachments) and inserts the attachment rows. After the
 * commit it reloads the attachments from the database. IdEmail reads back the identifier that
 * EnviaEmail uses to mark the row sent.
 */
#include <exception>
#include <string>

#include "common/Clock.h"
#include "common/EmailValidator.h"
#include "common/TextHelpers.h"
#include "mail/UnitEmail.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/db/EDatabaseError.h"

namespace {

// True when every non-blank line of the text holds only valid addresses.
bool LinhasValidas(const std::string& text) {
  // Lines come from splitting on "\n" and blank ones, such as the one after a trailing newline,
  // are skipped. ValidarEmail returns non-empty text for a bad address, and the first one ends the
  // check.
  for (const std::string& linha : SplitStringAux("\n", text, 0)) {
    if (Blank(linha)) continue;
    if (!ValidarEmail(linha).empty()) return false;
  }
  return true;
}

}  // namespace

bool TDataEmail::DadosEmailOK() {
  LogScope log(Name(), "DadosEmailOK");
  const auto resultado = [&log](bool ok) {
    log.Result(BoolToSimNao(ok));
    return ok;
  };
  log.Verifica("Data e hora do envio");
  // EditaEmail starts the row when none exists, so the checks below find an empty PARA and fail
  // instead of reading a missing row.
  EditaEmail();
  CdsEmail.FieldByName("DATAHORA").SetAsDateTime(Now());
  log.Verifica("Endereço para envio informado");
  const std::string para = CdsEmail.FieldByName("PARA").AsString();
  if (Blank(para)) {
    log.Line("-Email para envio não informado;");
    return resultado(false);
  }
  log.Verifica("Endereço(s) para envio");
  if (!LinhasValidas(para)) {
    log.Line("-Email para envio inválido;");
    return resultado(false);
  }
  log.Verifica("Endereço(s) de cópia(s) para envio");
  if (!LinhasValidas(CdsEmail.FieldByName("CC").AsString())) {
    log.Line("-Email para envio de cópia inválido;");
    return resultado(false);
  }
  log.Verifica("Assunto");
  if (Blank(CdsEmail.FieldByName("ASSUNTO").AsString())) {
    if (CdsEmailAnexo.IsEmpty()) {
      log.Line("-Assunto não informado;");
      return resultado(false);
    }
    // The name on the attachment row under the cursor becomes the subject, e.g. an attachment
    // named "Nota 123" gives that subject. A blank subject with no attachment fails above.
    CdsEmail.FieldByName("ASSUNTO").SetAsString(CdsEmailAnexo.FieldByName("NOME").AsString());
  }
  // Posted only when every check passed. A failed check leaves the row in edit with its new
  // DATAHORA, and the next Registra call or GravaDadosEmail posts it.
  if (CdsEmail.State() != TRowSet::TState::Browse) CdsEmail.Post();
  return resultado(true);
}

// The message takes a fresh generator value before it is inserted, so its identifier is
// the one its own insert writes; reading the generator's current value afterwards could
// pick up another program's insert made in between.
void TDataEmail::ReservaIdEmail() {
  // Nothing is reserved for an empty message. A positive identifier is kept, so a second save
  // takes no new generator value.
  if (CdsEmail.IsEmpty()) return;
  TField id = CdsEmail.FieldByName("ID_EMAIL");
  if (!id.IsNull() && id.AsLargeInt() > 0) return;
  EditaEmail();
  // The generator value is taken on ConDADOS, the connection whose transaction GravaDadosEmail has
  // just started.
  id.SetAsInteger(NovoID(Sessao().ConDADOS, "GEN_ID_EMAIL", 1));
  CdsEmail.Post();
}

// EMAIL_ANEXO has no key, so its rows cannot go through the RowSet's key-based write-back:
// each is inserted by a statement with bound values.
void TDataEmail::GravaAnexos(TConnection& conexao) {
  if (!CdsEmailAnexo.Active()) return;
  for (CdsEmailAnexo.First(); !CdsEmailAnexo.Eof(); CdsEmailAnexo.Next()) {
    // Values are bound as parameters, so quotes in names or paths need no escaping. ID_EMAIL is
    // the value DspEmailAfterUpdateRecord set while the message row was written just before.
    UpdateSQL(conexao, "INSERT INTO EMAIL_ANEXO (ID_EMAIL, NOME, ARQUIVO, ENDERECO) VALUES (:ID_EMAIL, :NOME, :ARQUIVO, :ENDERECO)",
              {CdsEmailAnexo.FieldByName("ID_EMAIL").Value(), CdsEmailAnexo.FieldByName("NOME").Value(),
               CdsEmailAnexo.FieldByName("ARQUIVO").Value(), CdsEmailAnexo.FieldByName("ENDERECO").Value()});
  }
}

bool TDataEmail::GravaDadosEmail() {
  LogScope log(Name(), "GravaDadosEmail");
  TDataSession* sessao = GetSessao();
  // Without a session nothing is written and nothing is logged as an error.
  if (!sessao) return false;
  TConnection& conexao = sessao->ConDADOS;
  try {
    // An edit still open is posted before the transaction. A failure here reaches the handler with
    // no transaction to roll back.
    if (CdsEmail.State() != TRowSet::TState::Browse) CdsEmail.Post();
    conexao.StartTransaction();
    // Order matters. The identifier must exist before GravaAtualizacoes writes the row, whose hook
    // copies it to the attachments, and they must carry it before GravaAnexos inserts them.
    ReservaIdEmail();
    sessao->GravaAtualizacoes(CdsEmail);
    GravaAnexos(conexao);
    conexao.Commit();
  } catch (const std::exception& error) {
    if (conexao.InTransaction()) conexao.Rollback();
    log.Line("-Erro: " + std::string(error.what()) + ";");
    log.Result(BoolToSimNao(false));
    return false;
  }
  // The stored rows replace the pending ones, so a second call stores nothing twice.
  SelectSQL(CdsEmailAnexo, QryEmailAnexo, "SELECT * FROM EMAIL_ANEXO WHERE ID_EMAIL = " + std::to_string(IdEmail()) + ";");
  log.Result(BoolToSimNao(true));
  return true;
}

void TDataEmail::DspEmailAfterUpdateRecord() {
  LogScope log(Name(), "DspEmailAfterUpdateRecord");
  log.Value("Sender", "DspEmail");
  log.Value("SourceDS", QryEmail.Name());
  log.Value("DeltaDS", CdsEmail.Name());
  const TField id = CdsEmail.FieldByName("ID_EMAIL");
  // A row written without a positive identifier raises EDatabaseError and leaves the attachments
  // unchanged.
  if (id.IsNull() || id.AsLargeInt() <= 0)
    throw EDatabaseError("Mensagem gravada sem identificador");
  const std::int64_t idEmail = id.AsLargeInt();
  if (CdsEmailAnexo.Active()) {
    for (CdsEmailAnexo.First(); !CdsEmailAnexo.Eof(); CdsEmailAnexo.Next()) {
      // Rows already carrying the identifier are skipped, e.g. provisional values 1 and 2 both
      // become the stored identifier, and a second pass changes nothing.
      if (CdsEmailAnexo.FieldByName("ID_EMAIL").AsLargeInt() == idEmail) continue;
      CdsEmailAnexo.Edit();
      CdsEmailAnexo.FieldByName("ID_EMAIL").SetAsInteger(idEmail);
      CdsEmailAnexo.Post();
    }
  }
  log.Result();
}

std::int64_t TDataEmail::IdEmail() {
  if (!CdsEmail.Active() || CdsEmail.IsEmpty()) return 0;
  const TField id = CdsEmail.FieldByName("ID_EMAIL");
  // A null or negative identifier reads as 0, the same as a closed or empty RowSet, which callers
  // take as never stored.
  return id.IsNull() || id.AsLargeInt() < 0 ? 0 : id.AsLargeInt();
}
