/*
 * Builds and sends the mail for one backup incident or its recovery. AssuntoAviso and CorpoAviso
 * turn a TAvisoAlerta into a subject and body lines, using Resumo and OQueFazer to word the
 * incident's kind and UltimoBom for the last good backup. EnderecoAviso picks the recipient, and
 * EnviaAviso takes that address as a parameter. EnviaAviso asks the mail account whether it writes
 * HTML, then joins the same body lines as escaped paragraphs or as plain lines before sending.
 */
#include "tasks/BackupAlertMail.h"

#include <exception>

#include "common/EmailValidator.h"
#include "common/TextHelpers.h"
#include "mail/UnitEmail.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "session/db/TValue.h"
#include "tasks/BackupAlertCheck.h"

namespace {

// Only the two failure kinds are named here; SEM_BACKUP_VERIFICADO, and any other text, falls to
// the last phrase.
std::string Resumo(const std::string& tipo) {
  if (tipo == kAlertaBackupFalhou) return "o backup falhou";
  if (tipo == kAlertaVerificacaoFalhou) return "a verificação do backup falhou";
  return "sem backup verificado";
}

// The last advice serves SEM_BACKUP_VERIFICADO and any kind not matched above.
std::string OQueFazer(const std::string& tipo) {
  if (tipo == kAlertaBackupFalhou)
    return "Veja no log do serviço (pasta Log ao lado do TirselSvcBackup) a causa da falha, confira o espaço em disco "
           "e o acesso ao banco de dados, e rode \"TirselSvcBackup -BACKUP\" para tentar de novo.";
  if (tipo == kAlertaVerificacaoFalhou)
    return "O arquivo pode estar danificado: confira o disco onde os backups são gravados, faça um novo backup "
           "(\"TirselSvcBackup -BACKUP\") e guarde o último backup bom, acima, até que uma nova verificação dê certo.";
  return "Confira se o serviço TirselBackup está rodando (\"systemctl status TirselBackup\") e se o computador fica "
         "ligado no horário do backup; \"TirselSvcBackup -STATUS\" mostra o último backup de cada banco.";
}

std::string UltimoBom(const TAvisoAlerta& aviso) {
  // With the drill off, UltimoBom holds the newest recorded backup whatever its result, so the
  // line does not call it verified.
  std::string linha = aviso.Verificacao ? "Último backup bom (verificado): " : "Último backup registrado: ";
  if (!aviso.UltimoBom) return linha.append("nenhum.");
  return linha.append(aviso.UltimoBom->Arquivo).append(", de ").append(MomentoAlerta(aviso.UltimoBom->Momento)).append(".");
}

// Escapes &, <, > and the double quote byte by byte so a body line can sit inside a paragraph;
// every other byte, multibyte UTF-8 included, is copied unchanged. Example: "a<b & c" becomes
// "a&lt;b &amp; c".
std::string Html(const std::string& texto) {
  std::string result;
  for (const char c : texto) {
    switch (c) {
      case '&':
        result.append("&amp;");
        break;
      case '<':
        result.append("&lt;");
        break;
      case '>':
        result.append("&gt;");
        break;
      case '"':
        result.append("&quot;");
        break;
      default:
        result.push_back(c);
    }
  }
  return result;
}

// The first row the database gives, as for the backup's own mail: PESSOA_EMAILS has no
// column to order the addresses by.
std::string PrimeiroEmail(TDataSession& sessao) {
  // A company without a positive person id falls back to person 1.
  const int pessoa = sessao.Empresa().IdPessoa() > 0 ? sessao.Empresa().IdPessoa() : 1;
  std::string sql = "SELECT FIRST 1 EMAIL FROM PESSOA_EMAILS WHERE ID_PESSOA = ";
  sql.append(std::to_string(pessoa)).append(";");
  const auto query = SelectSQL(sessao.ConDADOS, sql);
  // A failed query or no row gives an empty address.
  return query && !query->IsEmpty() ? query->Field(0).AsString() : std::string();
}

}  // namespace

std::string AssuntoAviso(const TAvisoAlerta& aviso) {
  // Example: a failed backup on computer PC1 with no company name gives "ALERTA de backup: o
  // backup falhou - PC1"; the company part is left out when empty.
  std::string assunto = aviso.Recuperacao ? "Backup normalizado: " : "ALERTA de backup: ";
  assunto.append(Resumo(aviso.Tipo)).append(" - ").append(aviso.Computador);
  if (!aviso.Empresa.empty()) assunto.append(" - ").append(aviso.Empresa);
  return assunto;
}

std::vector<std::string> CorpoAviso(const TAvisoAlerta& aviso) {
  std::vector<std::string> linhas;
  // Only a recovery names the moment it was seen, aviso.Agora; an alert just says a problem was
  // found.
  if (aviso.Recuperacao)
    linhas.push_back("O problema do backup do computador " + aviso.Computador + " foi resolvido em " +
                     MomentoAlerta(aviso.Agora) + ".");
  else
    linhas.push_back("O serviço de backup do computador " + aviso.Computador + " encontrou um problema.");
  linhas.push_back("Empresa: " + aviso.Empresa);
  linhas.push_back("Banco de dados: " + aviso.Banco);
  linhas.push_back((aviso.Recuperacao ? "Problema resolvido: " : "Problema: ") + aviso.Descricao);
  // Both mails give Aberto, the moment the incident opened, so a recovery still shows how long it
  // lasted.
  linhas.push_back(std::string("Desde: ").append(MomentoAlerta(aviso.Aberto)).append("."));
  linhas.push_back(UltimoBom(aviso));
  linhas.push_back(aviso.Recuperacao ? std::string("Nada mais a fazer: os backups voltaram a funcionar.")
                                     : std::string("O que fazer: ").append(OQueFazer(aviso.Tipo)));
  linhas.push_back("Mensagem automática do TirselSvcBackup.");
  return linhas;
}

std::string EnderecoAviso(TDataSession& sessao) {
  std::string endereco = sessao.Parametros().Parametro("BackupEmail", TValue("")).AsString();
  if (Blank(endereco)) endereco = PrimeiroEmail(sessao);
  // An empty result from ValidarEmail means the address passed. A filled but rejected BackupEmail
  // gives an empty address and does not fall back to the company's address, since that fallback
  // runs only when the parameter is blank.
  return ValidarEmail(endereco).empty() ? endereco : std::string();
}

bool EnviaAviso(const TDataModule* owner, TDataSession& sessao, const TAvisoAlerta& aviso, const std::string& endereco,
                std::string& erro) {
  // Any std::exception from building or sending the mail ends up in erro with a false result;
  // other exceptions propagate.
  try {
    TDataEmail email(owner, &sessao);
    email.NovoEmail();
    // The account says whether the body is HTML; the lines are set to suit it.
    const bool html = email.ConfiguraEmail(true) && email.Mail().IsHTML;
    std::string texto;
    for (const std::string& linha : CorpoAviso(aviso)) {
      // In HTML each line becomes one escaped paragraph; otherwise lines end in CRLF.
      if (html)
        texto.append("<p>").append(Html(linha)).append("</p>\r\n");
      else
        texto.append(linha).append("\r\n");
    }
    email.RegistraTexto(texto, false);
    email.RegistraAssunto(AssuntoAviso(aviso));
    email.RegistraEndereco(endereco);
    // A send that returns false without throwing is reported as an account that is not configured.
    if (email.EnviaEmail()) return true;
    erro = "conta de email não configurada";
  } catch (const std::exception& e) {
    erro = e.what();
  }
  return false;
}
