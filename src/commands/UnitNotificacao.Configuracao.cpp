/*
 * Looks up, writes and deletes notification configuration rows picked out by motive, channel and a
 * parameter whose VINTEGER is 1. ConsultaPorParametro is the shared query: the lookup takes its
 * first row, the writer uses that identifier to choose between update and insert, and the remover
 * collects every matching identifier before deleting. Writes and deletes run inside EmTransacao,
 * so a configuration row and its parameter rows change together. The writer and the remover catch
 * std::exception, log it and return false; the lookup catches nothing, so its errors reach the
 * caller.
 */
#include <exception>
#include <vector>

#include "commands/UnitNotificacao.Data.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

// Bind order is MOTIVO, TIPO, PARAMETRO, which is the order of the value lists in both callers.
// Ordering by identifier makes the first row the lowest one.
const char* const ConsultaPorParametro =
    "SELECT cfg.ID_CONFIGNOTIF FROM CONFIG_NOTIFICACAO cfg "
    "JOIN CONFIG_NOTIFICACAO_PARAMETRO prm ON prm.ID_CONFIGNOTIF = cfg.ID_CONFIGNOTIF "
    "WHERE cfg.MOTIVO = :MOTIVO AND cfg.TIPO = :TIPO AND prm.PARAMETRO = :PARAMETRO AND prm.VINTEGER = 1 "
    "ORDER BY cfg.ID_CONFIGNOTIF";

// Runs the statements in one transaction, so a row never stays without its parameter.
template <typename F>
void EmTransacao(TConnection& conexao, F&& corpo) {
  conexao.StartTransaction();
  try {
    corpo();
    conexao.Commit();
  } catch (...) {
    // Rolls back only while the transaction is still open, then rethrows the same exception so the
    // caller's catch logs it and returns false.
    if (conexao.InTransaction()) conexao.Rollback();
    throw;
  }
}

}  // namespace

int TDataNotificacao::ConsultaConfigNotificacaoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                                        const std::string& FParametro) {
  const auto query = SelectSQL(Sessao().ConDADOS, ConsultaPorParametro,
                               {static_cast<int>(FMotivo), static_cast<int>(FTipo), FParametro});
  // Gives 0 when nothing matches; GravaConfigNotificacaoOperacao treats any identifier not above 0
  // as a missing row.
  return query->IsEmpty() ? 0 : query->Field(0).AsInteger();
}

bool TDataNotificacao::GravaConfigNotificacaoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                                      const std::string& FParametro, TAcaoNotificacao FAcao) {
  LogScope log(Name(), "GravaConfigNotificacaoOperacao");
  log.Value("FMotivo", MotivoNotificacaoToString(FMotivo));
  log.Value("FTipo", TipoNotificacaoToString(FTipo));
  log.Value("FParametro", FParametro);
  log.Value("FAcao", AcaoNotificacaoToString(FAcao));
  try {
    TConnection& dados = Sessao().ConDADOS;
    // The lookup runs before the transaction starts, so it reads outside it.
    int id = ConsultaConfigNotificacaoOperacao(FMotivo, FTipo, FParametro);
    log.Value("ID_CONFIGNOTIF", id);
    EmTransacao(dados, [&] {
      const std::vector<TValue> valores{static_cast<int>(FMotivo), static_cast<int>(FTipo), static_cast<int>(FAcao)};
      if (id > 0) {
        // The matched row gets the same motive and channel it was found by, so in effect only ACAO
        // changes.
        UpdateSQL(dados, "UPDATE CONFIG_NOTIFICACAO SET MOTIVO = :MOTIVO, TIPO = :TIPO, ACAO = :ACAO "
                         "WHERE ID_CONFIGNOTIF = :ID_CONFIGNOTIF",
                  {valores[0], valores[1], valores[2], id});
      } else {
        // Taken before the insert, so the identifier is the one this insert writes.
        id = static_cast<int>(NovoID(dados, "GEN_ID_CONFIGNOTIF", 1));
        UpdateSQL(dados, "INSERT INTO CONFIG_NOTIFICACAO (ID_CONFIGNOTIF, MOTIVO, TIPO, ACAO) "
                         "VALUES (:ID_CONFIGNOTIF, :MOTIVO, :TIPO, :ACAO)",
                  {id, valores[0], valores[1], valores[2]});
      }
      // Runs after either branch. MATCHING on (ID_CONFIGNOTIF, PARAMETRO) makes a repeated call
      // set VINTEGER to 1 on the existing parameter row instead of adding a second one.
      UpdateSQL(dados, "UPDATE OR INSERT INTO CONFIG_NOTIFICACAO_PARAMETRO (ID_CONFIGNOTIF, PARAMETRO, VINTEGER) "
                       "VALUES (:ID_CONFIGNOTIF, :PARAMETRO, 1) MATCHING (ID_CONFIGNOTIF, PARAMETRO)",
                {id, FParametro});
    });
    // Logged again after the transaction so the log shows the identifier the insert took.
    log.Value("ID_CONFIGNOTIF", id);
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
  log.Result("Sim");
  return true;
}

bool TDataNotificacao::RemoveConfigNotificacaoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                                       const std::string& FParametro) {
  LogScope log(Name(), "RemoveConfigNotificacaoOperacao");
  log.Value("FMotivo", MotivoNotificacaoToString(FMotivo));
  log.Value("FTipo", TipoNotificacaoToString(FTipo));
  log.Value("FParametro", FParametro);
  try {
    TConnection& dados = Sessao().ConDADOS;
    const auto linhas =
        SelectSQL(dados, ConsultaPorParametro, {static_cast<int>(FMotivo), static_cast<int>(FTipo), FParametro});
    std::vector<int> ids;
    // Every matching identifier is read before the transaction. With no match, the transaction
    // commits with no statements and the method still returns true.
    for (linhas->First(); !linhas->Eof(); linhas->Next()) ids.push_back(linhas->Field(0).AsInteger());
    EmTransacao(dados, [&] {
      for (const int id : ids) {
        log.Value("ID_CONFIGNOTIF", id);
        // The row's parameters go with it; nothing else refers to them.
        UpdateSQL(dados, "DELETE FROM CONFIG_NOTIFICACAO_PARAMETRO WHERE ID_CONFIGNOTIF = :ID_CONFIGNOTIF",
                  std::vector<TValue>{id});
        // Runs after the parameter rows of the same identifier are deleted.
        UpdateSQL(dados, "DELETE FROM CONFIG_NOTIFICACAO WHERE ID_CONFIGNOTIF = :ID_CONFIGNOTIF",
                  std::vector<TValue>{id});
      }
    });
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
  log.Result("Sim");
  return true;
}
