#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/UnitNotificacao.Tipos.h"
#include "common/DateTime.h"
#include "common/Telefone.h"
#include "session/UnitPadrao.Data.h"
#include "session/db/TQuery.h"

class LogScope;

// The notifications "DataNotificacao": a business event (motive and operation) becomes
// notifications for the people involved, as the shop's configuration (CONFIG_NOTIFICACAO
// and its parameters) says; WhatsApp notifications are handed to the WhatsApp module.
// Every notification is recorded in NOTIFICACAO with its links (NOTIFICACAO_REGISTRO and
// the channel's table). Messages come from the templates of CONFIG_NOTIFICACAO_MENSAGEM,
// filled from the motive's data source for the operation.
//
// Every value in SQL is bound. New identifiers are taken from their generators before the
// inserts. The Grava... operations catch their errors, log "-Erro = ...;" and give false;
// the generation lets errors of the lookups and of the WhatsApp module reach the caller.
class TDataNotificacao : public TDataPadrao {
 public:
  // owner may be null; session null means the global DataSession. Both are borrowed.
  TDataNotificacao(const TDataModule* owner, TDataSession* session);

  // The configuration rows of the motive read by ConsultaConfigNotificacao, by channel.
  TQuery QryConfigNotificacao{"QryConfigNotificacao"};

  // Records and executes the notifications configured for the motive (WhatsApp only; other
  // channels record nothing). False for an operation not above 0; true, generating
  // nothing, for an event a whole day or more away from now or a motive with no
  // configuration. A failed recording skips that number and still gives true.
  bool GeraNotificacoesOperacao(TMotivoNotificacao FMotivo, int FIdOperacao, TDateTime FDataHora);

  // A new NOTIFICACAO row (DATAHORA now); its identifier is returned through
  // FIdNotificacao. FDataHora, the event's moment, is only logged.
  bool GravaNotificacao(std::int64_t& FIdNotificacao, TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                        TAcaoNotificacao FAcao, TDateTime FDataHora);
  // The link rows, written over the row of the same keys when there is one. The record
  // link's keys are the notification and FRegistro; the notice's and the e-mail's the
  // notification and their identifier; the WhatsApp row's the notification alone (the
  // text and number, and later the stored message, go into the one row).
  bool GravaNotificacaoRegistro(std::int64_t FIdNotificacao, int FIdentificador, const std::string& FRegistro);
  bool GravaNotificacaoAviso(std::int64_t FIdNotificacao, std::int64_t FIdAviso);
  bool GravaNotificacaoEmail(std::int64_t FIdNotificacao, int FIdEmail);
  bool GravaNotificacaoWhatsapp(std::int64_t FIdNotificacao, int FIdWhatsappMsg);
  bool GravaNotificacaoWhatsapp(std::int64_t FIdNotificacao, const std::string& FMensagem, const std::string& FPara);

  // actnotGravar registers the text for the number as a pending WhatsApp message and links
  // it to the notification. actnotNenhum does nothing (false). The editor and the
  // interactive send need the product's windows, which a service has not: a log line and
  // false.
  bool ExecutaNotificacaoWhatsapp(std::int64_t FIdNotificacao, TAcaoNotificacao FAcao, const std::string& FPara,
                                  const std::string& FMensagem);

  // Reads the motive's configuration rows, ordered by channel, into QryConfigNotificacao.
  // True when there is any.
  bool ConsultaConfigNotificacao(TMotivoNotificacao FMotivo);
  // The configuration row of the motive and channel whose parameter FParametro has
  // VINTEGER 1 (the lowest identifier); 0 when none.
  int ConsultaConfigNotificacaoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                        const std::string& FParametro);
  // That row with FAcao, made when missing, and its parameter FParametro set to 1.
  bool GravaConfigNotificacaoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                      const std::string& FParametro, TAcaoNotificacao FAcao);
  // Deletes every row of the motive and channel whose parameter FParametro is 1, with
  // its parameters.
  bool RemoveConfigNotificacaoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                                       const std::string& FParametro);

  // VINTEGER of the configuration's parameter; FPadrao when it is absent or null.
  int ParametroInteger(int FIdConfigNotif, const std::string& FParametro, int FPadrao);

  // The template: the one of FIdConfigNotMsg when above 0 and it exists, else the first
  // of the motive and channel (lowest identifier). Empty text when there is none.
  std::string AssuntoFromMotivo(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo);
  std::string MensagemFromMotivo(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo, int FIdConfigNotMsg = 0);
  // The template with its "[COLUMN]" placeholders filled from the motive's data source
  // row of the operation. A motive without a data source, or an operation without a row
  // there, leaves the placeholders as they are.
  std::string MensagemFromMotivoOperacao(TMotivoNotificacao FMotivo, TTipoNotificacao FTipo, int FIdConfigNotMsg,
                                         int FIdOperacao);

  // Motives 2 to 20 are about an operation; the others are tipmotOutros.
  static TTipoMotivo TipoMotFromMotivo(TMotivoNotificacao FMotivo);

 private:
  // A configuration row's settings as the generation reads them.
  struct TConfigLinha {
    int IdConfigNotif = 0;
    TAcaoNotificacao Acao = actnotNenhum;
    int IdConfigNotMsg = 0;
  };
  enum TGrupo { grpEmpresa, grpPessoa, grpUsuario, grpVendedor };

  // One recipient group of a WhatsApp configuration row: its message for every number.
  void WhatsappParaGrupo(const LogScope& log, TGrupo FGrupo, TMotivoNotificacao FMotivo, int FIdOperacao,
                         TDateTime FDataHora, const TConfigLinha& FConfig);
  // The group's person and WhatsApp numbers.
  int PessoaDoGrupo(TGrupo FGrupo, int FIdOperacao, TPesFones& FFones);
  // One number: the notification, its links and its execution. False when recording failed.
  bool NotificaWhatsapp(TMotivoNotificacao FMotivo, int FIdOperacao, TDateTime FDataHora,
                        const TConfigLinha& FConfig, const std::string& FMensagem, const std::string& FPara);
  // MENSAGEM or ASSUNTO of the template, as MensagemFromMotivo describes.
  std::string CampoDoModelo(const std::string& FCampo, TMotivoNotificacao FMotivo, TTipoNotificacao FTipo,
                            int FIdConfigNotMsg);
  // Runs one bound statement, logging "-Erro = ...;" on failure. True when it ran.
  bool Grava(const LogScope& log, const std::string& FSql, const std::vector<TValue>& FValores);
};
