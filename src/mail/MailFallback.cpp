/*
 * Builds the fallback mail account: the build's own from the MailDefaults.h macros, and the choice
 * between it and the settings files' keys, which never mixes the two.
 */
#include "mail/MailFallback.h"

#include "MailDefaults.h"

TContaPadrao ContaPadraoDaCompilacao() {
  return {TIRSEL_MAIL_FALLBACK_ENDERECO, TIRSEL_MAIL_FALLBACK_HOST, TIRSEL_MAIL_FALLBACK_SENHA,
          TIRSEL_MAIL_FALLBACK_PORTA, true};
}

TContaPadrao EscolheContaPadrao(const std::function<std::optional<std::string>(const char* chave)>& doArquivo,
                                const TContaPadrao& compilacao) {
  const std::optional<std::string> endereco = doArquivo("Endereco"), host = doArquivo("Host"),
                                   senha = doArquivo("Senha"), porta = doArquivo("Porta");
  if (!endereco && !host && !senha && !porta) {
    TContaPadrao conta = compilacao;
    conta.DaCompilacao = true;
    return conta;
  }
  // Keys the files do not name become empty text rather than the build's values.
  return {endereco.value_or(""), host.value_or(""), senha.value_or(""), porta.value_or(""), false};
}
