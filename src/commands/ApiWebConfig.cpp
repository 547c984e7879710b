/*
 * Reads the web API's base address from the shared parameters and the content key from the secrets
 * file, and ciphers content with that key; each cipher call reads the key anew.
 */
#include "commands/ApiWebConfig.h"

#include <optional>

#include "common/IniFile.h"
#include "common/WebCifra.h"
#include "runtime/SecretsFile.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

std::string ApiWebURLBase(TDataSession& sessao) {
  return sessao.Parametros().Parametro("ApiWebURL", TValue("")).AsString();
}

std::string ChaveConteudoWeb() {
  // The optional is empty when no secrets file opens, and the built-in key is used then.
  const std::optional<IniFile> segredos = AbreArquivoSegredos();
  if (segredos && segredos->ValueExists("APIWEB", "ChaveConteudo"))
    return segredos->ReadString("APIWEB", "ChaveConteudo", "");
  return "quavix4816";
}

std::string CriptografaConteudoWeb(const std::string& conteudo) { return CriptografaByte(conteudo, ChaveConteudoWeb()); }

std::string DescriptografaConteudoWeb(const std::string& conteudo) {
  return DescriptografaByte(conteudo, ChaveConteudoWeb());
}
