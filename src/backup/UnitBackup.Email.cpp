// Mailing of a made backup: the archive of one SYSTEM_BACKUP row as the attachment of a
// message to the shop's backup address.
#include <filesystem>
#include <memory>
#include <string>

#include "backup/UnitBackup.Data.h"
#include "common/DateTime.h"
#include "common/EmailValidator.h"
#include "common/TextHelpers.h"
#include "mail/UnitEmail.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// The first value of the statement's first column; empty without a row.
std::string PrimeiroValor(TConnection& conexao, const std::string& sql) {
  // A select that fails and a select with no rows both give an empty string, so callers cannot
  // tell a missing row from an empty value.
  const auto query = SelectSQL(conexao, sql);
  if (!query || query->IsEmpty()) return {};
  return query->Field(0).AsString();
}

}  // namespace

bool TDataBackup::ComandoEnviaBackupEmail(int FIdBackup) {
  LogScope log(Name(), "ComandoEnviaBackupEmail");
  log.Value("FIdBackup", FIdBackup);
  TDataSession& sessao = Sessao();
  TConnection& conexao = sessao.ConDADOS;

  log.Prepara("Dados do backup");
  // FIdBackup reaches the SQL through std::to_string, so only digits and a sign go into the
  // statement.
  const auto backup =
      SelectSQL(conexao, "SELECT * FROM SYSTEM_BACKUP WHERE ID_BACKUP = " + std::to_string(FIdBackup) + "; ");
  if (!backup || backup->IsEmpty()) {
    log.Line("-Backup não encontrado no registro;");
    return false;
  }
  const std::string arquivo = backup->FieldByName("PATH").AsString();
  log.Prepara("Dados do email");
  std::string assunto = "Backup " + FormatDateTime("dd/MM/yyyy hh:mm", backup->FieldByName("DATAHORA").AsDateTime());

  // The parameter BackupEmail wins; when it is blank, the first EMAIL row of person 1 is used
  // instead.
  std::string endereco = sessao.Parametros().Parametro("BackupEmail", TValue("")).AsString();
  if (Blank(endereco)) endereco = PrimeiroValor(conexao, "SELECT FIRST 1 EMAIL FROM PESSOA_EMAILS WHERE ID_PESSOA = 1;");
  // A non-empty text from ValidarEmail means the address is refused, and nothing is sent.
  if (!ValidarEmail(endereco).empty()) {
    log.Line("-Email \"" + endereco + "\" inválido;");
    return false;
  }
  // Without a PESSOAS row for person 1, the subject ends with a bare " - ".
  assunto += " - " + PrimeiroValor(conexao, "SELECT XNOME FROM PESSOAS WHERE ID_PESSOA = 1;");

  log.Executa("Envio do email");
  bool enviado = false;
  {
    auto email = std::make_unique<TDataEmail>(this, &sessao);
    email->NovoEmail();
    email->RegistraTexto("", true);
    email->RegistraAssunto(assunto);
    email->RegistraEndereco(endereco);
    // The attachment is named by the archive's file name alone, while the full path is where its
    // bytes are read from.
    email->RegistraAnexo(std::filesystem::path(arquivo).filename().string(), arquivo);
    enviado = email->EnviaEmail();
  }
  if (!enviado) {
    log.Line("-Email não enviado;");
    return false;
  }
  log.Result("Sim");
  return true;
}
