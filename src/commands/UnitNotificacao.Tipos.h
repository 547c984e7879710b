#pragma once

#include <string>

// The enumerations of notifications. Rows store them as small integers, so the numbers
// are fixed. The ...ToString functions give the enumerator's name (the form the log
// shows) and empty text for a number that names no value.

// The business event a notification is about.
enum TMotivoNotificacao : int {
  motnotNenhum = 0,
  motnotOutros = 1,
  motnotOperacaoCriacao = 2,
  motnotOperacaoEdicao = 3,
  motnotOperacaoCancelamento = 4,
  motnotOperacaoExclusao = 5,
  motnotOperacaoVisualizada = 6,
  motnotOperacaoImpressao = 7,
  motnotOperacaoEnvioEmail = 8,
  motnotOperacaoEnvioWhatsapp = 9,
  motnotVndPedidoFinalizado = 10,
  motnotSrvOrdemImpressao = 11,
  motnotSrvOrdemAbertura = 12,
  motnotSrvOrdemEncerramento = 13,
  motnotSrvOrdemEntrega = 14,
  motnotVndCondicionalAbertura = 15,
  motnotVndCondicionalDevolucao = 16,
  motnotVndCondicionalConfirmacao = 17,
  motnotSrvOrdOticaAbertura = 18,
  motnotSrvOrdOticaEncerramento = 19,
  motnotSrvOrdOticaEntrega = 20,
};

// The channel.
enum TTipoNotificacao : int {
  tipnotNenhum = 0,
  tipnotAviso = 1,
  tipnotEmail = 2,
  tipnotWhatsapp = 3,
  tipnotPushNotf = 4,
};

// What is done with the message: store it, open it in the editor, send it.
enum TAcaoNotificacao : int {
  actnotNenhum = 0,
  actnotGravar = 1,
  actnotEditar = 2,
  actnotEnviar = 3,
};

enum TTipoMotivo : int {
  tipmotNenhum = 0,
  tipmotOutros = 1,
  tipmotOperacao = 2,
};

std::string MotivoNotificacaoToString(TMotivoNotificacao value);
std::string TipoNotificacaoToString(TTipoNotificacao value);
std::string AcaoNotificacaoToString(TAcaoNotificacao value);
std::string TipoMotivoToString(TTipoMotivo value);

// The table or view whose row for the operation fills the motive's templates; empty for
// the motives that have none (none, others, cancellation, and numbers outside the list).
std::string FonteDadosMotivo(TMotivoNotificacao motivo);
