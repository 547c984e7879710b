/*
 * Writes NOTIFICACAO rows and their link rows. Each writer logs its arguments, runs one bound
 * statement through the Grava helper, and logs "Sim" on success; Grava turns a std::exception into
 * a logged error and false. GravaNotificacao has to run first, because it takes the identifier
 * from GEN_ID_NOTIFICACAO and hands it back for the link writers. The link writers use UPDATE OR
 * INSERT with MATCHING, so a repeated call with the same keys reaches the existing row instead of
 * adding one.
 */
#include <exception>

#include "commands/UnitNotificacao.Data.h"
#include "common/Clock.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

bool TDataNotificacao::Grava(const LogScope& log, const std::string& FSql, const std::vector<TValue>& FValores) {
  // Catches only std::exception; anything else is thrown on to the caller.
  try {
    UpdateSQL(Sessao().ConDADOS, FSql, FValores);
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}

bool TDataNotificacao::GravaNotificacao(std::int64_t& FIdNotificacao, TMotivoNotificacao FMotivo,
                                        TTipoNotificacao FTipo, TAcaoNotificacao FAcao, TDateTime FDataHora) {
  LogScope log(Name(), "GravaNotificacao");
  // Logs the caller's incoming value, not the new identifier, which exists only after the insert.
  log.Value("FIdNotificacao", FIdNotificacao);
  log.Value("FMotivo", MotivoNotificacaoToString(FMotivo));
  log.Value("FTipo", TipoNotificacaoToString(FTipo));
  log.ValueDateTime("FDataHora", FDataHora);
  std::int64_t id = 0;
  try {
    // Taken before the insert, so the identifier is the one this insert writes.
    id = NovoID(Sessao().ConDADOS, "GEN_ID_NOTIFICACAO", 1);
  } catch (const std::exception& e) {
    log.Error(e.what());
    // A generator failure returns before the insert and leaves FIdNotificacao unchanged.
    return false;
  }
  // TIPO binds before MOTIVO here, as the column list orders them, which is the reverse of the
  // parameter order.
  if (!Grava(log,
             "INSERT INTO NOTIFICACAO (ID_NOTIFICACAO, TIPO, MOTIVO, ACAO, DATAHORA) "
             "VALUES (:ID_NOTIFICACAO, :TIPO, :MOTIVO, :ACAO, :DATAHORA)",
             {id, static_cast<int>(FTipo), static_cast<int>(FMotivo), static_cast<int>(FAcao),
              TValue::FromDateTime(Now())}))
    return false;
  // Assigned only after a successful insert, so on false the caller's variable keeps its previous
  // value.
  FIdNotificacao = id;
  log.Result("Sim");
  return true;
}

bool TDataNotificacao::GravaNotificacaoRegistro(std::int64_t FIdNotificacao, int FIdentificador,
                                                const std::string& FRegistro) {
  LogScope log(Name(), "GravaNotificacaoRegistro");
  log.Value("FIdNotificacao", FIdNotificacao);
  log.Value("FIdentificador", FIdentificador);
  log.Value("FRegistro", FRegistro);
  // Keyed by (ID_NOTIFICACAO, REGISTRO): a second call with the same notification and FRegistro
  // replaces IDENTIFICADOR. The values bind as identifier, registro and identificador, not in
  // parameter order.
  if (!Grava(log,
             "UPDATE OR INSERT INTO NOTIFICACAO_REGISTRO (ID_NOTIFICACAO, REGISTRO, IDENTIFICADOR) "
             "VALUES (:ID_NOTIFICACAO, :REGISTRO, :IDENTIFICADOR) MATCHING (ID_NOTIFICACAO, REGISTRO)",
             {FIdNotificacao, FRegistro, FIdentificador}))
    return false;
  log.Result("Sim");
  return true;
}

bool TDataNotificacao::GravaNotificacaoAviso(std::int64_t FIdNotificacao, std::int64_t FIdAviso) {
  LogScope log(Name(), "GravaNotificacaoAviso");
  log.Value("FIdNotificacao", FIdNotificacao);
  log.Value("FIdAviso", FIdAviso);
  // MATCHING on both columns means an existing pair is only rewritten with the same values, so a
  // repeat call changes nothing.
  if (!Grava(log,
             "UPDATE OR INSERT INTO NOTIFICACAO_AVISO (ID_NOTIFICACAO, ID_AVISO) VALUES (:ID_NOTIFICACAO, :ID_AVISO) "
             "MATCHING (ID_NOTIFICACAO, ID_AVISO)",
             {FIdNotificacao, FIdAviso}))
    return false;
  log.Result("Sim");
  return true;
}

bool TDataNotificacao::GravaNotificacaoEmail(std::int64_t FIdNotificacao, int FIdEmail) {
  LogScope log(Name(), "GravaNotificacaoEmail");
  log.Value("FIdNotificacao", FIdNotificacao);
  log.Value("FIdEmail", FIdEmail);
  // As with the notice link, matching on both columns makes a repeated pair leave the row
  // unchanged.
  if (!Grava(log,
             "UPDATE OR INSERT INTO NOTIFICACAO_EMAIL (ID_NOTIFICACAO, ID_EMAIL) VALUES (:ID_NOTIFICACAO, :ID_EMAIL) "
             "MATCHING (ID_NOTIFICACAO, ID_EMAIL)",
             {FIdNotificacao, FIdEmail}))
    return false;
  log.Result("Sim");
  return true;
}

bool TDataNotificacao::GravaNotificacaoWhatsapp(std::int64_t FIdNotificacao, int FIdWhatsappMsg) {
  LogScope log(Name(), "GravaNotificacaoWhatsapp");
  log.Value("FIdNotificacao", FIdNotificacao);
  log.Value("FIdWhatsappMsg", FIdWhatsappMsg);
  // Matches on ID_NOTIFICACAO alone, so each notification has one WhatsApp row; this overload sets
  // only ID_WHATSAPPMSG on it.
  if (!Grava(log,
             "UPDATE OR INSERT INTO NOTIFICACAO_WHATSAPP (ID_NOTIFICACAO, ID_WHATSAPPMSG) "
             "VALUES (:ID_NOTIFICACAO, :ID_WHATSAPPMSG) MATCHING (ID_NOTIFICACAO)",
             {FIdNotificacao, FIdWhatsappMsg}))
    return false;
  log.Result("Sim");
  return true;
}

bool TDataNotificacao::GravaNotificacaoWhatsapp(std::int64_t FIdNotificacao, const std::string& FMensagem,
                                                const std::string& FPara) {
  LogScope log(Name(), "GravaNotificacaoWhatsapp");
  log.Value("FIdNotificacao", FIdNotificacao);
  log.Value("FMensagem", FMensagem);
  log.Value("FPara", FPara);
  // Same single row per notification; only MENSAGEM and PARA are set, so a stored message
  // identifier written by the other overload stays.
  if (!Grava(log,
             "UPDATE OR INSERT INTO NOTIFICACAO_WHATSAPP (ID_NOTIFICACAO, MENSAGEM, PARA) "
             "VALUES (:ID_NOTIFICACAO, :MENSAGEM, :PARA) MATCHING (ID_NOTIFICACAO)",
             {FIdNotificacao, FMensagem, FPara}))
    return false;
  log.Result("Sim");
  return true;
}
