/*
 * Fills a connection's parameter list in two layers: the built-in defaults first, then the
 * non-empty keys of the connection's section of Config.ini, so the file overrides only what it
 * names. On a first run, with Config.ini missing and the default database file present, the
 * location keys are written to a new Config.ini before it is read back.
 */
#include "session/ConnectionSettings.h"

#include <strings.h>

#include <exception>
#include <iterator>
#include <filesystem>

#include "DatabaseDefaults.h"
#include "common/IniFile.h"
#include "common/TextHelpers.h"
#include "runtime/ConfigIni.h"
#include "runtime/Folders.h"

namespace {

// The keys read back from Config.ini; DriverID is not among them, so the file cannot change the
// driver.
const char* const Keys[] = {"Database", "User_Name", "Password", "Protocol", "Server", "Port", "CharacterSet",
                            "ConnectTimeout"};
// Only where the database is and how it is reached go into a new Config.ini; the login stays out.
const char* const FirstRunKeys[] = {"Database", "Protocol", "Server", "Port"};

void Defaults(TConnectionParams& params, const std::string& arquivo) {
  // Cleared first so that no parameter left from an earlier configuration survives beside the
  // defaults.
  params.Clear();
  params.Add("DriverID=FB");
  params.Add("Database=" + PastaBase() + arquivo);
  params.Add(std::string("User_Name=") + TIRSEL_DB_USER_DEFAULT);
  params.Add(std::string("Password=") + TIRSEL_DB_PASSWORD_DEFAULT);
  params.Add("Protocol=Local");
  params.Add("Server=");
  params.Add("Port=");
  params.Add("CharacterSet=WIN1252");
  // Seconds; a server on the shop's network answers in well under a second.
  params.Add("ConnectTimeout=5");
}

// Every "DADOS.FDB" in the path, whatever its letter case, becomes "XML.FDB".
std::string XmlPath(std::string path) {
  const std::string from = "DADOS.FDB";
  // Worked: "/b/dados.fdb" becomes "/b/XML.FDB"; after a replacement the scan skips the seven
  // inserted characters, so the new text is never matched again.
  for (std::size_t at = 0; at + from.size() <= path.size();) {
    if (strncasecmp(path.c_str() + at, from.c_str(), from.size()) == 0) {
      path.replace(at, from.size(), "XML.FDB");
      at += 7;
    } else {
      ++at;
    }
  }
  return path;
}

void WriteFirstRun(IniFile& ini, const std::string& secao, const TConnectionParams& params, bool alsoXml) {
  for (const char* key : FirstRunKeys) {
    const std::string value = Trim(params.Value(key), " \t");
    if (!value.empty()) ini.WriteString(secao, key, value);
  }
  if (!alsoXml) return;
  ini.WriteString("XML", "Database", XmlPath(params.Value("Database")));
  // Index 0 is Database, already written above in its XML form.
  for (std::size_t i = 1; i < std::size(FirstRunKeys); ++i) {
    const std::string value = Trim(params.Value(FirstRunKeys[i]), " \t");
    if (!value.empty()) ini.WriteString("XML", FirstRunKeys[i], value);
  }
}

}  // namespace

void DefineParametrosConexao(TConnectionParams& params, const TDatabaseSettings& settings, const LogScope& log) {
  Defaults(params, settings.Arquivo);

  log.Verifica("Arquivo de configuração");
  const std::string configIni = ArquivoConfigIni();
  // Written only when the file is absent and the default database exists, so an existing
  // Config.ini is never overwritten.
  if (settings.RegistraConfigIni && !std::filesystem::exists(configIni) &&
      std::filesystem::exists(params.Value("Database"))) {
    log.Line("-Registra: Arquivo de configuração = " + configIni + ";");
    IniFile ini(configIni);
    WriteFirstRun(ini, settings.Secao, params, settings.Secao == "DADOS");
    ini.Save(0600);
  }
  log.Configura("Parâmetro(s) definidos");

  // Read even right after the write, so a first run takes the same path as later ones; empty or
  // missing keys keep their defaults.
  if (std::filesystem::exists(configIni)) {
    log.Line("-Carrega: Arquivo de configuração = " + configIni + ";");
    const IniFile ini(configIni);
    for (const char* key : Keys) {
      const std::string value = ini.ReadString(settings.Secao, key, "");
      if (!value.empty()) params.SetValue(key, value);
    }
  }
}

void ConfiguraConexao(TConnection& connection, const TDatabaseSettings& settings, const std::string& owner,
                      const std::string& handler) {
  LogScope log(owner, handler);
  try {
    log.Configura("Parâmetro(s) padrão");
    DefineParametrosConexao(connection.Params(), settings, log);
    log.Result("OK");
  } catch (const std::exception& e) {
    log.Error(e.what());
  }
}
