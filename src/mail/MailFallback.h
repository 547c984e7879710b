#pragma once

#include <functional>
#include <optional>
#include <string>

// The fallback account's keys, as section "EmailPadrao" names them.
struct TContaPadrao {
  std::string Endereco;
  std::string Host;
  std::string Senha;
  std::string Porta;
  bool DaCompilacao = false;  // the build's account, not the settings files'
};

// The build's own fallback account (MailDefaults.h); all empty unless the build set it.
TContaPadrao ContaPadraoDaCompilacao();

// The fallback account to use. The files win: when Segredos.ini or Config.ini names any
// key of it, each key comes from Segredos.ini, else Config.ini, as before. Only when
// neither names one is the build's account used, whole: its password never travels to
// a host that a settings file chose.
//   doArquivo(key): the key's value from the files (Segredos.ini first), or nullopt.
TContaPadrao EscolheContaPadrao(const std::function<std::optional<std::string>(const char* chave)>& doArquivo,
                                const TContaPadrao& compilacao);
