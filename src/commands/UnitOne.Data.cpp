#include "commands/UnitOne.Data.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "runtime/LogLines.h"
#include "session/ConnectionSettings.h"
#include "session/SqlScript.h"
#include "session/SqlScriptRunner.h"

namespace {

bool SoEspacos(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// A generator name goes into the statement as it stands; only a plain identifier may.
bool PlainIdentifier(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c < 0x80 && std::isalnum(c)) || c == '_' || c == '$';
  });
}

void LogErro(const LogScope& log, const std::string& message) {
  std::string line = "=Erro: ";
  line.append(message).append(";");
  log.Line(line);
}

}  // namespace

TDataOne::TDataOne() : TDataModule("DataOne") {
  AddQuery(QryOne);
  FConONE.BeforeConnect = [this](TConnection& connection) { FConONEBeforeConnect(connection); };
}

TDataOne::~TDataOne() { FConONE.Close(); }

void TDataOne::FConONEBeforeConnect(TConnection& connection) {
  LogScope log("", "FConONEBeforeConnect");
  try {
    log.Configura("Parâmetro(s) padrão");
    DefineParametrosConexao(connection.Params(), {"ONE", "ONE.FDB", false}, log);
    log.Line("=FConONEBeforeConnect = OK;");
  } catch (const std::exception& e) {
    LogErro(log, e.what());
  }
}

bool TDataOne::ConsultaOne(const std::string& FSQL, bool FExec, const std::vector<TValue>& FParams) {
  LogScope log("", "ConsultaOne");
  log.Value("FSQL", FSQL);
  if (SoEspacos(FSQL)) return false;
  log.Prepara("Query One");
  QryOne.Close();
  QryOne.SetSQL(FSQL);
  if (!FExec) {
    log.Line("-Não executar;");
    return true;
  }
  log.Executa("Consulta SQL One");
  try {
    QryOne.Open(FParams);
  } catch (const std::exception& e) {
    LogErro(log, e.what());
  }
  return QryOne.Active();
}

bool TDataOne::ExecutaOne(const std::string& FSQL, bool FExec, const std::vector<TValue>& FParams) {
  LogScope log("", "ExecutaOne");
  log.Value("FSQL", FSQL);
  if (SoEspacos(FSQL)) return false;
  log.Prepara("Query");
  QryOne.Close();
  QryOne.SetSQL(FSQL);
  if (FExec) {
    log.Executa("Comando SQL");
    std::int64_t rowsAffected = 0;
    try {
      rowsAffected = QryOne.ExecSQL(FParams);
    } catch (const std::exception& e) {
      LogErro(log, e.what());
    }
    log.Value("RowsAffected", rowsAffected);
  }
  // True after a refused statement too: callers read false as "nothing to run".
  return true;
}

bool TDataOne::ExecutaScriptOne(const std::string& FSQL, bool FExec) {
  LogScope log("", "ExecutaScriptOne");
  log.Value("FSQL", FSQL);
  if (SoEspacos(FSQL)) return false;
  try {
    log.Prepara("Query");
    log.Value("FFDScript.SQLScripts", FSQL);
    const TSqlScript script = ReadSqlScript(FSQL);
    if (!script.Valid()) {
      log.Value("OnFDScriptError", script.Error);
      log.Line("-ValidateAll não executado;");
      return false;
    }
    if (!FExec) return true;

    log.Executa("Script SQL");
    if (!FConONE.Connected()) {
      try {
        FConONE.Open();
      } catch (const std::exception&) {
        // Reported by the check below.
      }
    }
    if (!FConONE.Connected()) {
      log.Line("-FFDScript.Connection.Connected = False;");
      return false;
    }
    const TSqlScriptRun run = RunSqlScript(FConONE, script.Statements);
    if (!run.Ok()) {
      log.Value("OnFDScriptError", run.Error);
      log.Line("-ExecutaAll não executado;");
      return false;
    }
  } catch (const std::exception& e) {
    LogErro(log, e.what());
  }
  return true;
}

bool TDataOne::ExecutaBlockOne(const std::string& FSQL, bool /*FExec*/) {
  LogScope log("", "ExecutaBlockOne");
  log.Value("FSQL", FSQL);
  if (SoEspacos(FSQL)) return false;
  log.Prepara("Block");
  std::string script = "SET TERM ^ ;  \r\nEXECUTE BLOCK AS \r\nBEGIN \r\n \r\n";
  script.append(FSQL).append("\r\n \r\nEND^ \r\nSET TERM ; ^");
  log.Value("FSQL", script);
  return ExecutaScriptOne(script, true);
}

std::int64_t TDataOne::GeraID(const std::string& FGenerator, int FIncrease) {
  LogScope log("DataOne", "GeraID");
  log.Value("FGenerator", FGenerator);
  log.Value("FIncrease", FIncrease);
  if (!PlainIdentifier(FGenerator)) {
    log.Line("-Nome de gerador inválido;");
    return -1;
  }
  try {
    std::string sql = "SELECT GEN_ID(";
    sql.append(FGenerator).append(",CAST(? AS BIGINT)) FROM RDB$DATABASE; ");
    if (!ConsultaOne(sql, true, {TValue(FIncrease)})) {
      log.Line("-Não foi possível gerar o ID;");
      return -1;
    }
    QryOne.First();
    const std::int64_t result = QryOne.Field(0).AsLargeInt();
    log.Value("Result", result);
    return result;
  } catch (const std::exception& e) {
    LogErro(log, e.what());
    return -1;
  }
}
