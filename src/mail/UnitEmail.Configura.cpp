/*
 * Fills TDataEmail's mail settings from row 1 of CONFIG_MAIL and from the session's parameters.
 * When the row lacks a username or password and the caller asks for a fallback, the account is
 * replaced by the one EscolheContaPadrao picks from Segredos.ini, Config.ini or the build.
 * FContaPadraoDaCompilacao records whether the build's account was taken. It answers false when
 * there is no session, when the row cannot be selected, or when the fallback lacks an address,
 * host or password.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include "common/IniFile.h"
#include "common/TextHelpers.h"
#include "mail/MailFallback.h"
#include "mail/UnitEmail.Data.h"
#include "runtime/ConfigIni.h"
#include "runtime/LogLines.h"
#include "runtime/SecretsFile.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

bool TextAsBool(const std::string& text) {
  // Only these spellings count as true; "0", "Não" or any other text is false.
  return text == "1" || text == "True" || text == "true" || text == "TRUE" || text == "S" || text == "Sim";
}

std::string NomeRemetente(TDataSession& sessao) {
  const std::string fantasia = sessao.Empresa().Fantasia();
  // The trade name when it is filled, else the company's name, formatted by NomeFormatado.
  return NomeFormatado(Blank(fantasia) ? sessao.Empresa().Nome() : fantasia);
}

}  // namespace

bool TDataEmail::ConfiguraEmail(bool FPadraoSeEmBranco) {
  LogScope log(Name(), "ConfiguraEmail");
  log.Value("FPadraoSeEmBranco", FPadraoSeEmBranco);
  TDataSession* sessao = GetSessao();
  if (!sessao) return false;
  if (!SelectSQL(CdsConfigMail, QryConfigMail, "SELECT * FROM CONFIG_MAIL WHERE ID_CONFIGMAIL = 1;")) return false;

  const auto texto = [this](const char* campo) { return CdsConfigMail.FieldByName(campo).AsString(); };
  const auto flag = [this](const char* campo) { return CdsConfigMail.FieldByName(campo).AsInteger() == 1; };
  // Reset first so that no value from an earlier call survives into this one.
  FMail = TMailSettings{};
  FMail.Account.Username = texto("USERNAME");
  FMail.Account.Password = texto("FPASSWORD");
  FMail.Account.Host = texto("HOST");
  FMail.Account.Port = CdsConfigMail.FieldByName("PORT").AsInteger();
  FMail.From = texto("FROMMAIL");
  FMail.Account.SetSSL = flag("SET_SSL");
  FMail.Account.SetTLS = flag("SET_TLS");
  FMail.ReadingConfirmation = flag("READ_CONFIRM");
  FMail.UseThread = flag("USARTHREAD");
  // A shop running its own mail server names the CA that signed its certificate here.
  FMail.Account.CaFile = sessao->Parametros().Parametro("EmailArquivoCA", TValue("")).AsString();
  FMail.FromName = NomeRemetente(*sessao);
  FMail.IsHTML = TextAsBool(sessao->Parametros().Parametro("EmailIsHTML", TValue("1")).AsString());

  FContaPadraoDaCompilacao = false;
  // An account counts as complete with both username and password; host and port are not checked
  // here.
  const bool completa = !Blank(FMail.Account.Username) && !Blank(FMail.Account.Password);
  if (!completa && FPadraoSeEmBranco) {
    // The fallback account comes from the settings files, else from the maker's build.
    // Segredos.ini, private to the service, keeps the password out of Config.ini.
    const std::optional<IniFile> segredos = AbreArquivoSegredos();
    const IniFile config(ArquivoConfigIni());
    const TContaPadrao conta = EscolheContaPadrao(
        [&](const char* chave) -> std::optional<std::string> {
          if (segredos && segredos->ValueExists("EmailPadrao", chave))
            return segredos->ReadString("EmailPadrao", chave, "");
          if (config.ValueExists("EmailPadrao", chave)) return config.ReadString("EmailPadrao", chave, "");
          return std::nullopt;
        },
        ContaPadraoDaCompilacao());
    FContaPadraoDaCompilacao = conta.DaCompilacao;
    const std::string& endereco = conta.Endereco;
    const std::string& host = conta.Host;
    const std::string& senha = conta.Senha;
    // Address and host may not be blank, while the password only needs to be non-empty.
    if (Blank(endereco) || Blank(host) || senha.empty()) {
      log.Line("-Conta de email padrão não configurada;");
      return false;
    }
    // Saved because the reset below wipes the account, and the CA the parameter names applies to
    // the fallback account too.
    const std::string caFile = FMail.Account.CaFile;
    FMail.Account = TSmtpAccount{};
    FMail.Account.Username = endereco;
    FMail.From = endereco;
    FMail.Account.Password = senha;
    FMail.Account.Host = host;
    const int porta = std::atoi(conta.Porta.c_str());
    // Port text "587" gives 587; empty or non-numeric text makes atoi give 0, so 465 is used.
    FMail.Account.Port = porta > 0 ? porta : 465;
    FMail.Account.SetSSL = true;
    FMail.Account.SetTLS = true;
    FMail.Account.CaFile = caFile;
    FMail.ReadingConfirmation = false;
    FMail.UseThread = false;
    FMail.FromName = NomeRemetente(*sessao);
  }
  // Reached both with a complete account and, when no fallback was asked, with the row's settings
  // as they are.
  log.Result(BoolToSimNao(true));
  return true;
}
