/*
 * Reads and writes named settings in three stores: CONFIG_PARAMETRO through the cached
 * CdsParametro, MODULO_PARAMETRO per user and module, and Config.ini through IniFile. Parametro
 * searches the cache, reloads it once on a miss, and stores the default when the name is still
 * absent. GravaParametro edits or appends one row, applies it through the session and reloads the
 * whole table. DadosParametros, the first loader of a session start, sets the session's settings
 * and loads the single-row configuration RowSets.
 */
#include "session/UnitSession.Parametro.Data.h"

#include <cstdlib>

#include "common/IniFile.h"
#include "common/TextHelpers.h"
#include "common/Utf8Text.h"
#include "runtime/ConfigIni.h"
#include "runtime/Folders.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

// Limits in characters, counted by Utf8Length and not in bytes: name and value for
// CONFIG_PARAMETRO, then name and value for MODULO_PARAMETRO.
constexpr std::size_t TamanhoNome = 64, TamanhoValor = 100;
constexpr std::size_t TamanhoNomeModulo = 128, TamanhoValorModulo = 1024;

// Masks secrets in the log lines only; the value itself is returned and stored unchanged.
std::string Shown(const TValue& value, bool segredo) { return segredo ? "***" : value.AsString(); }

// Config.ini values read as integers the way the service has always read them: "1" is 1,
// anything that is not a whole number is 0.
int IniInteger(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // end must reach the terminator, so "1" gives 1 while "1a" and "" give 0.
  return !text.empty() && *end == '\0' ? static_cast<int>(value) : 0;
}

}  // namespace

TDataSessionParametro::TDataSessionParametro(TDataSession& session)
    : TDataModule("DataSessionParametro"), FSession(session) {
  AddQuery(QryParametro);
  AddQuery(QryModuloParametro);
  AddQuery(QryConfig);
}

// A linear scan that leaves the cursor on the match, which is why Parametro reads VALOR right
// after it; false when the cache was never opened.
bool TDataSessionParametro::Localiza(const std::string& FParametro) {
  if (!CdsParametro.Active()) return false;
  for (CdsParametro.First(); !CdsParametro.Eof(); CdsParametro.Next())
    if (CdsParametro.FieldByName("PARAMETRO").AsString() == FParametro) return true;
  return false;
}

TValue TDataSessionParametro::Parametro(const std::string& FParametro, const TValue& FPadrao, bool FSegredo) {
  LogScope log(Name(), "Parametro");
  log.Value("FParametro", FParametro);
  log.Value("FPadrao", Shown(FPadrao, FSegredo));
  TValue result = FPadrao;
  const std::string todos = "SELECT * FROM CONFIG_PARAMETRO;";
  // The whole table is read only when the cache is closed; after that, hits are served from it
  // without a query.
  if (!CdsParametro.Active()) SelectSQL(CdsParametro, QryParametro, todos);
  if (Localiza(FParametro)) {
    result = CdsParametro.FieldByName("VALOR").Value();
  } else {
    // Another program may have created it since the cache was read.
    SelectSQL(CdsParametro, QryParametro, todos);
    if (Localiza(FParametro))
      result = CdsParametro.FieldByName("VALOR").Value();
    else
      GravaParametro(FParametro, FPadrao.IsNull() ? TValue("") : FPadrao, FSegredo);
  }
  // A stored null or a null default comes back as empty text and is saved as such, so callers
  // never receive null.
  if (result.IsNull()) {
    result = TValue("");
    GravaParametro(FParametro, result, FSegredo);
  }
  log.Result(Shown(result, FSegredo));
  return result;
}

bool TDataSessionParametro::GravaParametro(const std::string& FParametro, const TValue& FValor, bool FSegredo) {
  LogScope log(Name(), "GravaParametro");
  log.Value("FParametro", FParametro);
  log.Value("FValor", Shown(FValor, FSegredo));
  // Both limits are checked before any database access, so a refused call leaves the table and the
  // cache untouched.
  const std::string valor = FValor.AsString();
  if (Utf8Length(FParametro) > TamanhoNome) {
    log.Line("-Tamanho do nome do parâmetro maior que o permitido");
    return false;
  }
  if (Utf8Length(valor) > TamanhoValor) {
    log.Line("-Tamanho do valor do parâmetro maior que o permitido");
    return false;
  }
  // Loading just the named row decides between Edit and Append; it replaces the cached table until
  // the reload at the end.
  SelectSQL(CdsParametro, QryParametro, "SELECT * FROM CONFIG_PARAMETRO WHERE PARAMETRO = " + QuotedStr(FParametro) + "; ");
  if (!CdsParametro.IsEmpty()) {
    CdsParametro.Edit();
  } else {
    CdsParametro.Append();
    CdsParametro.FieldByName("ID_PARAMETRO").SetAsInteger(-1);
  }
  CdsParametro.FieldByName("PARAMETRO").SetAsString(FParametro);
  // DESCRICAO also takes the name, so a created parameter is described by its own name.
  CdsParametro.FieldByName("DESCRICAO").SetAsString(FParametro);
  CdsParametro.FieldByName("VALOR").SetAsString(valor);
  CdsParametro.Post();
  // A refusal raises EDatabaseError here, leaving CdsParametro holding the single-row selection
  // and not the whole table.
  FSession.GravaAtualizacoes(CdsParametro);
  // The full reload restores the whole table that Parametro's cache search expects.
  SelectSQL(CdsParametro, QryParametro, "SELECT * FROM CONFIG_PARAMETRO; ");
  log.Result("Sim");
  return true;
}

TValue TDataSessionParametro::ModuloParametro(const std::string& FParametro, const TValue& FPadrao,
                                              const std::string& FModulo, int FIdUsuario) {
  LogScope log(Name(), "ModuloParametro");
  log.Value("FParametro", FParametro);
  log.Value("FPadrao", FPadrao.AsString());
  log.Value("FModulo", FModulo);
  log.Value("FIdUsuario", FIdUsuario);
  TValue result = FPadrao;
  // The cache is reused only when its current row belongs to the same user and module; a closed,
  // empty or different selection is reloaded.
  const bool loaded = CdsModuloParametro.Active() && !CdsModuloParametro.IsEmpty() &&
                      CdsModuloParametro.FieldByName("ID_USUARIO").AsInteger() == FIdUsuario &&
                      CdsModuloParametro.FieldByName("MODULO").AsString() == FModulo;
  if (!loaded)
    SelectSQL(CdsModuloParametro, QryModuloParametro,
              "SELECT * FROM MODULO_PARAMETRO WHERE (ID_USUARIO = " + std::to_string(FIdUsuario) +
                  ") AND (MODULO = " + QuotedStr(FModulo) + ");");
  // Only VALOR of the first matching PARAMETRO is taken; no match keeps the default, and unlike
  // Parametro nothing is written back.
  if (CdsModuloParametro.Active())
    for (CdsModuloParametro.First(); !CdsModuloParametro.Eof(); CdsModuloParametro.Next())
      if (CdsModuloParametro.FieldByName("PARAMETRO").AsString() == FParametro) {
        result = CdsModuloParametro.FieldByName("VALOR").Value();
        break;
      }
  // A null stored value or a null default comes back as empty text.
  if (result.IsNull()) result = TValue("");
  log.Result(result.AsString());
  return result;
}

bool TDataSessionParametro::ModuloGravaParametro(const std::string& FParametro, const TValue& FValor,
                                                 const std::string& FModulo, int FIdUsuario) {
  LogScope log(Name(), "ModuloGravaParametro");
  log.Value("FParametro", FParametro);
  log.Value("FValor", FValor.AsString());
  log.Value("FModulo", FModulo);
  log.Value("FIdUsuario", FIdUsuario);
  const std::string valor = FValor.AsString();
  if (Utf8Length(FParametro) > TamanhoNomeModulo) {
    log.Line("-Tamanho do nome do parâmetro maior que o permitido");
    return false;
  }
  if (Utf8Length(valor) > TamanhoValorModulo) {
    log.Line("-Tamanho do valor do parâmetro maior que o permitido");
    return false;
  }
  // UPDATE OR INSERT MATCHING on name, module and user keeps one row per triple; the values travel
  // as parameters, not spliced into the text.
  UpdateSQL(FSession.ConDADOS,
            "UPDATE OR INSERT INTO MODULO_PARAMETRO (PARAMETRO,VALOR,MODULO,ID_USUARIO) VALUES "
            "(:PARAMETRO,:VALOR,:MODULO,:ID_USUARIO) MATCHING(PARAMETRO,MODULO,ID_USUARIO);",
            {TValue(FParametro), TValue(valor), TValue(FModulo), TValue(FIdUsuario)});
  // Only an already active cache is touched; an inactive one is loaded by the next
  // ModuloParametro.
  if (CdsModuloParametro.Active()) CdsModuloParametro.Open();
  log.Result("Sim");
  return true;
}

bool TDataSessionParametro::ModuloRemoveParametro(const std::string& FParametro, const std::string& FModulo,
                                                  int FIdUsuario) {
  LogScope log(Name(), "ModuloRemoveParametro");
  log.Value("FParametro", FParametro);
  log.Value("FModulo", FModulo);
  log.Value("FIdUsuario", FIdUsuario);
  // PARAMETRO LIKE matches a pattern, so a '%' or '_' in the name removes every matching parameter
  // of that user and module.
  UpdateSQL(FSession.ConDADOS, "DELETE FROM MODULO_PARAMETRO WHERE (ID_USUARIO = " + std::to_string(FIdUsuario) +
                                   ") AND   (MODULO = " + QuotedStr(FModulo) + ") AND   (PARAMETRO LIKE " +
                                   QuotedStr(FParametro) + ") ;");
  log.Result("Sim");
  return true;
}

bool TDataSessionParametro::ModuloExisteParametro(const std::string& FParametro, const std::string& FModulo,
                                                  int FIdUsuario) {
  LogScope log(Name(), "ModuloExisteParametro");
  log.Value("FParametro", FParametro);
  log.Value("FModulo", FModulo);
  log.Value("FIdUsuario", FIdUsuario);
  const auto query = SelectSQL(FSession.ConDADOS,
                               "SELECT FIRST 1 ID_MODPARAMETRO FROM MODULO_PARAMETRO WHERE (ID_USUARIO = " +
                                   std::to_string(FIdUsuario) + ") AND   (MODULO = " + QuotedStr(FModulo) +
                                   ") AND   (PARAMETRO LIKE " + QuotedStr(FParametro) + ") ;");
  // A null query also counts as absent.
  const bool existe = query && !query->IsEmpty();
  log.Result(BoolToSimNao(existe));
  return existe;
}

std::string TDataSessionParametro::ParametroIni(const std::string& FSecao, const std::string& FParametro,
                                                const std::string& FDefault, bool FCriar) {
  LogScope log(Name(), "ParametroIni");
  log.Value("FSecao", FSecao);
  log.Value("FParametro", FParametro);
  log.Value("FDefault", FDefault);
  log.Value("FCriar", FCriar);
  IniFile ini(ArquivoConfigIni());
  // With no file, the default is returned without a result line and FCriar is ignored, so
  // Config.ini is never created here.
  if (!ini.Exists()) return FDefault;
  std::string result = FDefault;
  if (ini.ValueExists(FSecao, FParametro)) {
    // An existing key wins even when its value is empty.
    result = ini.ReadString(FSecao, FParametro, "");
  } else if (FCriar) {
    ini.WriteString(FSecao, FParametro, FDefault);
    ini.Save();
  }
  log.Result(result);
  return result;
}

void TDataSessionParametro::GravaParametroIni(const std::string& FSecao, const std::string& FParametro,
                                              const std::string& FValor) {
  LogScope log(Name(), "GravaParametroIni");
  log.Value("FSecao", FSecao);
  log.Value("FParametro", FParametro);
  log.Value("FValor", FValor);
  IniFile ini(ArquivoConfigIni());
  // Writes are dropped when Config.ini is missing, with no log line beyond the opening ones.
  if (!ini.Exists()) return;
  ini.WriteString(FSecao, FParametro, FValor);
  ini.Save();
  log.Result("OK");
}

void TDataSessionParametro::ExcluiParametroIni(const std::string& FSecao, const std::string& FParametro) {
  LogScope log(Name(), "ExcluiParametroIni");
  log.Value("FSecao", FSecao);
  log.Value("FParametro", FParametro);
  IniFile ini(ArquivoConfigIni());
  if (!ini.Exists()) return;
  ini.DeleteKey(FSecao, FParametro);
  ini.Save();
  log.Result("OK");
}

bool TDataSessionParametro::DadosParametros() {
  LogScope log(Name(), "DadosParametros");
  // LogAtivo is created as "1" when absent; any value other than 1, text included, turns logging
  // off.
  FSession.SetLogAtivo(IniInteger(ParametroIni("LOG", "LogAtivo", "1", true)) == 1);
  FSession.FLoadModelo = Parametro("LoadingGif", "Gif02").AsString();
  FSession.FLoadThreaded = Parametro("LoadingThreaded", 0).AsInteger() == 1;

  // Each statement reads the single row with identifier 1 of its table through the shared
  // QryConfig.
  SelectSQL(CdsConfigSistema, QryConfig, "SELECT * FROM CONFIG_SISTEMA WHERE ID_CONFIGSISTEMA = 1;");
  SelectSQL(CdsCFG, QryConfig, "SELECT * FROM SYSTEM_CONFIG WHERE ID = 1;");
  SelectSQL(CdsConfigPessoa, QryConfig, "SELECT * FROM SYSTEM_CONFIG_PESSOA WHERE ID_CONFIGPESSOA = 1;");
  SelectSQL(CdsConfigFiscal, QryConfig, "SELECT * FROM CONFIG_FISCAL WHERE ID_CONFIGFISCAL = 1;");
  SelectSQL(CdsConfigNFC, QryConfig, "SELECT * FROM SYSTEM_CONFIG_NFCOMPRA WHERE ID_CONFIGNFC = 1;");
  SelectSQL(CdsConfigNFe, QryConfig, "SELECT * FROM SYSTEM_CONFIG_NFE WHERE ID_CONFIGNFE = 1;");
  SelectSQL(CdsConfigMail, QryConfig, "SELECT * FROM CONFIG_MAIL WHERE ID_CONFIGMAIL = 1;");

  // NFCeTimerOn is set to 0 at every session start.
  GravaParametro("NFCeTimerOn", 0);
  // The phone defaults are kept in fields; "55" and "61" are written only when these parameters do
  // not exist yet.
  FFoneCodPaisPadrao = Parametro("FoneNumeroTratadoCodPaisPadrao", "55").AsString();
  FFoneCodDDDPadrao = Parametro("FoneNumeroTratadoDDDPadrao", "61").AsString();

  // The user folders are written to Config.ini at every start, so the stored paths follow the
  // current folders.
  GravaParametroIni("EXECUCAO", "PastaUsuario", PastaUsuario());
  GravaParametroIni("EXECUCAO", "PastaUsuarioDocumentos", PastaUsuarioDocumentos());
  GravaParametroIni("EXECUCAO", "PastaUsuarioDownloads", PastaUsuarioDownloads());
  log.Result("Sim");
  return true;
}
