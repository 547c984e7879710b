/*
 * Turns a business event into WhatsApp notifications. GeraNotificacoesOperacao filters the event
 * by operation identifier, distance from now and configured motive, then walks
 * QryConfigNotificacao. For each row it reads the four group flags and the template identifier,
 * and for WhatsApp rows it hands each active group to WhatsappParaGrupo. That resolves the group's
 * person and WhatsApp numbers through the session's auxiliary module, builds the message once, and
 * calls NotificaWhatsapp for each number, which records the notification and its links before
 * executing it.
 */
#include "commands/UnitNotificacao.Data.h"

#include <cstdlib>
#include <set>

#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// Both tables are indexed by TGrupo values 0 to 3. Reordering either table, or the enum, pairs log
// labels with the wrong parameter names.
const char* const NomeGrupo[] = {"Empresa", "Pessoa", "Usuário", "Vendedor"};
const char* const ParametroGrupo[] = {"EMPRESA", "PESSOA", "USUARIO", "VENDEDOR"};

std::string Texto(const char* prefixo, const std::string& grupo) {
  std::string texto = prefixo;
  return texto.append(grupo);
}

// A whole day or more between the event and now, either way.
bool ForaDoDia(TDateTime FDataHora) {
  // A rolling 24-hour window, not the calendar day. At 10:00, an event at 23:00 yesterday is 11
  // hours away and still counts; one at 10:00 yesterday is exactly MSecsPerDay away and is out.
  // Events in the future are measured the same way.
  const std::int64_t distancia = DateTimeToMilliseconds(Now()) - DateTimeToMilliseconds(FDataHora);
  return std::llabs(distancia) >= static_cast<std::int64_t>(MSecsPerDay);
}

}  // namespace

TDataNotificacao::TDataNotificacao(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataNotificacao", owner, session) {
  AddQuery(QryConfigNotificacao);
}

TTipoMotivo TDataNotificacao::TipoMotFromMotivo(TMotivoNotificacao FMotivo) {
  // Depends on the enum's order: every value from motnotOperacaoCriacao through
  // motnotSrvOrdOticaEntrega, inclusive, counts as an operation motive.
  return FMotivo < motnotOperacaoCriacao || FMotivo > motnotSrvOrdOticaEntrega ? tipmotOutros : tipmotOperacao;
}

bool TDataNotificacao::GeraNotificacoesOperacao(TMotivoNotificacao FMotivo, int FIdOperacao, TDateTime FDataHora) {
  LogScope log(Name(), "GeraNotificacoesOperacao");
  log.Value("FMotivo", MotivoNotificacaoToString(FMotivo));
  log.Value("FIdOperacao", FIdOperacao);
  log.ValueDateTime("FDataHora", FDataHora);
  log.Verifica("Dados para notificação");
  // This is the only case that returns false; stale events and unconfigured motives return true
  // with nothing generated.
  if (FIdOperacao <= 0) return false;
  if (ForaDoDia(FDataHora)) {
    log.Line("-Data da notificação anterior ao dia atual;");
    return true;
  }

  log.Verifica("Motivo configurado");
  if (!ConsultaConfigNotificacao(FMotivo)) {
    log.Line("-Nenhuma notificação configurada;");
    return true;
  }
  log.Executa("Registro de notificações");
  for (QryConfigNotificacao.First(); !QryConfigNotificacao.Eof(); QryConfigNotificacao.Next()) {
    TConfigLinha config;
    config.IdConfigNotif = QryConfigNotificacao.FieldByName("ID_CONFIGNOTIF").AsInteger();
    config.Acao = static_cast<TAcaoNotificacao>(QryConfigNotificacao.FieldByName("ACAO").AsInteger());
    const auto tipo = static_cast<TTipoNotificacao>(QryConfigNotificacao.FieldByName("TIPO").AsInteger());
    log.Value("ID_CONFIGNOTIF", config.IdConfigNotif);
    log.Value("MOTIVO", MotivoNotificacaoToString(
                            static_cast<TMotivoNotificacao>(QryConfigNotificacao.FieldByName("MOTIVO").AsInteger())));
    log.Value("TIPO", TipoNotificacaoToString(tipo));
    log.Prepara("Parâmetro(s) da configuração");
    // Sized to the four TGrupo values the loops walk. A group is active only when its parameter is
    // exactly 1; an absent parameter defaults to 0 and leaves it off.
    bool grupoAtivo[4] = {};
    for (int grupo = grpEmpresa; grupo <= grpVendedor; ++grupo) {
      grupoAtivo[grupo] = ParametroInteger(config.IdConfigNotif, ParametroGrupo[grupo], 0) == 1;
      log.Value(ParametroGrupo[grupo], grupoAtivo[grupo]);
    }
    // 0 when the parameter is absent, which lets the message lookup fall back to the motive's
    // first template.
    config.IdConfigNotMsg = ParametroInteger(config.IdConfigNotif, "ID_CONFIGNOTMSG", 0);
    // A template is either chosen or not; the flag is what the line has room for.
    log.Value("ID_CONFIGNOTMSG", config.IdConfigNotMsg != 0);

    // Flags and template are read and logged for every row, but only WhatsApp rows produce
    // notifications.
    if (tipo != tipnotWhatsapp) continue;
    for (int grupo = grpEmpresa; grupo <= grpVendedor; ++grupo) {
      log.Verifica(Texto("Whatsapp para ", NomeGrupo[grupo]));
      // Each active group is handled on its own, so a number reached through two groups gets two
      // notifications.
      if (grupoAtivo[grupo])
        WhatsappParaGrupo(log, static_cast<TGrupo>(grupo), FMotivo, FIdOperacao, FDataHora, config);
    }
  }
  log.Result("Sim");
  return true;
}

int TDataNotificacao::PessoaDoGrupo(TGrupo FGrupo, int FIdOperacao, TPesFones& FFones) {
  TDataAuxiliar& aux = Sessao().Aux();
  const std::set<TFoneTipo> whatsapp{fontipWhatsapp};
  switch (FGrupo) {
    case grpEmpresa: {
      const int id = aux.IdEmpresaFromOperacao(FIdOperacao);
      aux.FonesFromPessoa(id, FFones, whatsapp);
      return id;
    }
    case grpPessoa: {
      const int id = aux.IdPessoaFromOperacao(FIdOperacao);
      // The person group's numbers come from the operation's own person data; the other groups
      // read the numbers of the resolved person identifier.
      aux.FonesFromOperacaoPessoa(FIdOperacao, FFones, whatsapp);
      return id;
    }
    case grpUsuario: {
      const int id = aux.IdUsuarioFromOperacao(FIdOperacao);
      aux.FonesFromPessoa(id, FFones, whatsapp);
      return id;
    }
    case grpVendedor: {
      const int id = aux.IdVendedorFromOperacao(FIdOperacao);
      aux.FonesFromPessoa(id, FFones, whatsapp);
      return id;
    }
  }
  // Reached only by a value outside the four groups: 0, with no numbers added.
  return 0;
}

void TDataNotificacao::WhatsappParaGrupo(const LogScope& log, TGrupo FGrupo, TMotivoNotificacao FMotivo,
                                         int FIdOperacao, TDateTime FDataHora, const TConfigLinha& FConfig) {
  const std::string grupo = NomeGrupo[FGrupo];
  log.Prepara(Texto("Whatsapp para ", grupo));
  TPesFones fones;
  const int idPessoa = PessoaDoGrupo(FGrupo, FIdOperacao, fones);
  // Built once per group and reused for every number of that group.
  const std::string mensagem = MensagemFromMotivoOperacao(FMotivo, tipnotWhatsapp, FConfig.IdConfigNotMsg, FIdOperacao);
  // Without a number the notification is still recorded, for whoever completes it.
  if (fones.empty()) {
    const TDataSessionParametro& parametros = Sessao().Parametros();
    // A single entry built from the session's default area and country codes, so the loop below
    // still runs once for the group.
    TPesFonesAdd(fones, 0, idPessoa, parametros.FFoneCodDDDPadrao, parametros.FFoneCodPaisPadrao, fontipWhatsapp,
                 "", "");
  }
  for (std::size_t i = 0; i < fones.size(); ++i) {
    const std::string& para = fones[i].Numero;
    log.Line(std::string("-FFone[").append(std::to_string(i)).append("] = ").append(para).append(";"));
    log.Executa(Texto("Whatsapp para ", grupo));
    log.Value("FIdPessoa", idPessoa);
    log.Value("FMensagem", mensagem);
    log.Value("FPara", para);
    // A failed recording skips only this number; the remaining numbers still go ahead, and nothing
    // reports the failure upward.
    if (!NotificaWhatsapp(FMotivo, FIdOperacao, FDataHora, FConfig, mensagem, para)) continue;
    log.Line(Texto("-Whatsapp para ", grupo).append(" = OK;"));
  }
}

bool TDataNotificacao::NotificaWhatsapp(TMotivoNotificacao FMotivo, int FIdOperacao, TDateTime FDataHora,
                                        const TConfigLinha& FConfig, const std::string& FMensagem,
                                        const std::string& FPara) {
  std::int64_t idNotificacao = 0;
  // The NOTIFICACAO row comes first because its identifier keys the links. Any failure stops
  // before execution, and rows already written are not undone here.
  if (!GravaNotificacao(idNotificacao, FMotivo, tipnotWhatsapp, FConfig.Acao, FDataHora)) return false;
  if (!GravaNotificacaoRegistro(idNotificacao, FIdOperacao, "ID_OPERACAO")) return false;
  if (!GravaNotificacaoWhatsapp(idNotificacao, FMensagem, FPara)) return false;
  // Whether the message went further (the action) does not undo the notification.
  ExecutaNotificacaoWhatsapp(idNotificacao, FConfig.Acao, FPara, FMensagem);
  return true;
}
