/*
 * Converts between XML text and files. StringToXML normalizes text and writes it to a single
 * temp.xml in the temp folder. StringFromXML reads and normalizes a file. ArquivoFromXML exports a
 * key's stored XML into the issuer's Terceiros folder, sorted by year and month.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "commands/XmlDocumento.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"

std::string TDataOperacao::StringToXML(const std::string& FString) {
  LogScope log(Name(), "StringToXML");
  std::string documento;
  if (!XmlNormalizado(FString, documento)) {
    log.Line("-XML inválido;");
    return {};
  }
  // Every call uses the same file name, so a later call replaces the earlier result.
  const std::string arquivo = TempDir() + "temp.xml";
  std::error_code erro;
  // The old file is removed first, so the existence check below cannot pass on a stale copy.
  std::filesystem::remove(arquivo, erro);
  if (!GravaArquivo(arquivo, documento)) return {};
  const std::string resultado = std::filesystem::is_regular_file(arquivo, erro) ? arquivo : std::string();
  log.Result(resultado);
  return resultado;
}

std::string TDataOperacao::StringFromXML(const std::string& FArquivoXML) {
  LogScope log(Name(), "StringFromXML");
  log.Value("FArquivoXML", FArquivoXML);
  std::string texto, documento;
  if (!LeArquivo(FArquivoXML, texto) || !XmlNormalizado(texto, documento)) {
    log.Line("-XML inválido;");
    return {};
  }
  log.Result("Sim");
  return documento;
}

std::string TDataOperacao::ArquivoFromXML(const std::string& FChave) {
  LogScope log(Name(), "ArquivoFromXML");
  log.Value("FChave", FChave);
  // Year and month come from the key's digits 3-6 (yyMM), so only a key will do.
  if (ModeloDaChave(FChave).empty()) {
    log.Line("-Chave de acesso inválida;");
    return {};
  }
  // Person 1 is reloaded as issuer on each call, because NomePasta names the folder after
  // FEmitente.
  CarregaEmitente("", 0);
  // For example, a key starting 352403 gives the folder Terceiros/2024/03/.
  const std::string pasta = PastaUsuarioDocumentos() + NomePasta() + "/Terceiros/20" + FChave.substr(2, 2) + "/" +
                            FChave.substr(4, 2) + "/";
  const std::string resultado = ChaveToArquivoXML(FChave, pasta + FChave + "-nfe.xml");
  log.Result(resultado);
  return resultado;
}
