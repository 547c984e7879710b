#include "commands/UnitNotificacao.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/db/SqlMarkers.h"

bool TDataNotificacao::ConsultaConfigNotificacao(TMotivoNotificacao FMotivo) {
  QryConfigNotificacao.SetConnection(&Sessao().ConDADOS);
  QryConfigNotificacao.SetSQL(
      PositionalMarkers("SELECT * FROM CONFIG_NOTIFICACAO WHERE MOTIVO = :MOTIVO ORDER BY TIPO, ID_CONFIGNOTIF"));
  QryConfigNotificacao.Open({static_cast<int>(FMotivo)});
  return !QryConfigNotificacao.IsEmpty();
}

int TDataNotificacao::ParametroInteger(int FIdConfigNotif, const std::string& FParametro, int FPadrao) {
  const auto query = SelectSQL(Sessao().ConDADOS,
                               "SELECT VINTEGER FROM CONFIG_NOTIFICACAO_PARAMETRO "
                               "WHERE ID_CONFIGNOTIF = :ID_CONFIGNOTIF AND PARAMETRO = :PARAMETRO",
                               {FIdConfigNotif, FParametro});
  if (query->IsEmpty() || query->Field(0).IsNull()) return FPadrao;
  return query->Field(0).AsInteger();
}

std::string TDataNotificacao::CampoDoModelo(const std::string& FCampo, TMotivoNotificacao FMotivo,
                                            TTipoNotificacao FTipo, int FIdConfigNotMsg) {
  TConnection& dados = Sessao().ConDADOS;
  if (FIdConfigNotMsg > 0) {
    const auto query = SelectSQL(dados, "SELECT * FROM CONFIG_NOTIFICACAO_MENSAGEM WHERE ID_CONFIGNOTMSG = :ID",
                                 {FIdConfigNotMsg});
    if (!query->IsEmpty()) return query->FieldByName(FCampo).AsString();
  }
  // A template chosen but since removed falls back to the motive's own.
  const auto query = SelectSQL(dados,
                               "SELECT * FROM CONFIG_NOTIFICACAO_MENSAGEM WHERE MOTIVO = :MOTIVO AND TIPO = :TIPO "
                               "ORDER BY ID_CONFIGNOTMSG",
                               {static_cast<int>(FMotivo), static_cast<int>(FTipo)});
  return query->IsEmpty() ? std::string() : query->FieldByName(FCampo).AsString();
}

std::string TDataNotificacao::AssuntoFromMotivo(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo) {
  return CampoDoModelo("ASSUNTO", FMotivo, FTipo, 0);
}

std::string TDataNotificacao::MensagemFromMotivo(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                                 int FIdConfigNotMsg) {
  return CampoDoModelo("MENSAGEM", FMotivo, FTipo, FIdConfigNotMsg);
}

std::string TDataNotificacao::MensagemFromMotivoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                                         int FIdConfigNotMsg, int FIdOperacao) {
  const std::string modelo = MensagemFromMotivo(FMotivo, FTipo, FIdConfigNotMsg);
  // Motives without a source take no data: never the row of an earlier operation.
  const std::string fonte = FonteDadosMotivo(FMotivo);
  if (fonte.empty()) return modelo;
  // The source is one of the fixed names above, never outside text.
  std::string sql = "SELECT * FROM ";
  sql.append(fonte).append(" WHERE ID_OPERACAO = :ID_OPERACAO");
  const auto dados = SelectSQL(Sessao().ConDADOS, sql, {FIdOperacao});
  if (dados->IsEmpty()) return modelo;
  dados->First();
  return MensagemComDados(modelo, *dados);
}
