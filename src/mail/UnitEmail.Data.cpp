/*
 * Composes one e-mail in two in-memory RowSets: CdsEmail holds the single message row and
 * CdsEmailAnexo its attachments. NovoEmail opens both with no rows. Each Registra* call then goes
 * through EditaEmail, which appends the row the first time and edits it afterwards, sets one field
 * and posts. AdicionaEndereco chooses between main recipient and copy by whether PARA already
 * holds text. The constructor registers the three queries and wires CdsEmail's after-update hook,
 * so writing the message row passes its identifier on to the attachments.
 */
#include "mail/UnitEmail.Data.h"

#include <filesystem>

#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"

TDataEmail::TDataEmail(const TDataModule* owner, TDataSession* session) : TDataPadrao("DataEmail", owner, session) {
  AddQuery(QryEmail);
  AddQuery(QryEmailAnexo);
  AddQuery(QryConfigMail);
  // Runs after the message row is written back; DspEmailAfterUpdateRecord then relabels the
  // pending attachments with the stored identifier.
  CdsEmail.AfterUpdateRecord = [this](TRowSet&, const TRowSet::TChange&) { DspEmailAfterUpdateRecord(); };
}

void TDataEmail::NovoEmail() {
  LogScope log(Name(), "NovoEmail");
  // Opening through the query gives the RowSet EMAIL's columns; the filter on a null ID_EMAIL is
  // how the message starts with no row.
  QryEmail.SetSQL("SELECT * FROM EMAIL WHERE ID_EMAIL IS NULL; ");
  CdsEmail.Open();
  QryEmailAnexo.SetSQL("SELECT * FROM EMAIL_ANEXO WHERE ID_EMAIL IS NULL; ");
  CdsEmailAnexo.Open();
  log.Result();
}

// Each registering call posts its change, so the row is whole whenever it is read.
void TDataEmail::EditaEmail() {
  // Outside Browse the row is already being inserted or edited, so it is left as it is. An empty
  // set gets its first row by Append, and later calls Edit that row.
  if (CdsEmail.State() != TRowSet::TState::Browse) return;
  if (CdsEmail.IsEmpty())
    CdsEmail.Append();
  else
    CdsEmail.Edit();
}

void TDataEmail::RegistraTexto(const std::string& FTexto, bool FAdicionar) {
  LogScope log(Name(), "RegistraTexto");
  log.Value("FTexto", FTexto);
  log.Value("FAdicionar", FAdicionar);
  EditaEmail();
  TField texto = CdsEmail.FieldByName("TEXTO");
  // With FAdicionar the text is concatenated with no separator, e.g. "Olá" then " mundo" gives
  // "Olá mundo".
  texto.SetAsString(FAdicionar ? texto.AsString() + FTexto : FTexto);
  CdsEmail.Post();
  log.Result();
}

void TDataEmail::RegistraAssunto(const std::string& FAssunto) {
  LogScope log(Name(), "RegistraAssunto");
  log.Value("Assunto", FAssunto);
  EditaEmail();
  CdsEmail.FieldByName("ASSUNTO").SetAsString(FAssunto);
  CdsEmail.Post();
  log.Result();
}

void TDataEmail::RegistraEndereco(const std::string& FEndereco) {
  LogScope log(Name(), "RegistraEndereco");
  log.Value("FEndereco", FEndereco);
  EditaEmail();
  CdsEmail.FieldByName("PARA").SetAsString(FEndereco);
  CdsEmail.Post();
  log.Result();
}

void TDataEmail::RegistraEndCopia(const std::string& FEndereco) {
  LogScope log(Name(), "RegistraEndCopia");
  log.Value("Endereco", FEndereco);
  EditaEmail();
  TField cc = CdsEmail.FieldByName("CC");
  const std::string atual = cc.AsString();
  // Only whitespace counts as empty, so a CC of "  " is replaced rather than getting a blank first
  // line.
  const bool vazio = atual.find_first_not_of(" \t\r\n") == std::string::npos;
  // E.g. CC "a@x" plus "b@y" gives "a@x\r\nb@y"; DadosEmailOK later validates CC line by line.
  cc.SetAsString(vazio ? FEndereco : atual + "\r\n" + FEndereco);
  CdsEmail.Post();
  log.Result();
}

void TDataEmail::AdicionaEndereco(const std::string& FEndereco) {
  LogScope log(Name(), "AdicionaEndereco");
  log.Value("FEndereco", FEndereco);
  // With CdsEmail closed PARA counts as empty, so the address becomes the main recipient.
  const std::string para = CdsEmail.Active() ? CdsEmail.FieldByName("PARA").AsString() : std::string();
  if (para.find_first_not_of(" \t\r\n") != std::string::npos)
    RegistraEndCopia(FEndereco);
  else
    RegistraEndereco(FEndereco);
  log.Result();
}

void TDataEmail::RegistraAnexo(const std::string& FNome, const std::string& FArquivo) {
  LogScope log(Name(), "RegistraAnexo");
  log.Value("FNome", FNome);
  log.Value("FArquivo", FArquivo);
  log.Verifica("Anexo");
  std::error_code error;
  // The error_code overload reports instead of throwing, so an unreadable path is treated like a
  // missing one and only logged.
  if (!std::filesystem::exists(FArquivo, error)) {
    log.Line("-Arquivo para anexo não encontrado;");
    return;
  }
  log.Step("Adiciona", "Arquivo ao registro de anexos");
  // A provisional ID_EMAIL, one more than the attachments already pending, e.g. 3 for the third.
  // DspEmailAfterUpdateRecord overwrites every value that differs from the stored message's
  // identifier.
  const int sequencia = CdsEmailAnexo.RecordCount() + 1;
  CdsEmailAnexo.Append();
  CdsEmailAnexo.FieldByName("ID_EMAIL").SetAsInteger(sequencia);
  CdsEmailAnexo.FieldByName("NOME").SetAsString(FNome);
  CdsEmailAnexo.FieldByName("ARQUIVO").SetAsString(FArquivo);
  // The directory with a trailing slash, e.g. "/tmp/nota.pdf" gives "/tmp/"; a bare file name has
  // an empty parent and gives "/".
  CdsEmailAnexo.FieldByName("ENDERECO").SetAsString(std::filesystem::path(FArquivo).parent_path().string() + "/");
  CdsEmailAnexo.Post();
  log.Step("Posiciona", "Último registro");
  CdsEmail.Last();
  log.Result();
}
