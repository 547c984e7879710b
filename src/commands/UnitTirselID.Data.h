#pragma once

#include <string>

#include "commands/ApiWebComando.h"
#include "commands/ApiWebEnvelope.h"
#include "platform/HttpClient.h"
#include "session/UnitPadrao.Data.h"

// The client of the maker's web API: a command and its enciphered content go out in a
// fixed JSON envelope by POST to the base address (ApiWebConfig.h), and every exchange is
// recorded in WEB_REQUISICAO, WEB_REQUISICAO_CONTEUDO, WEB_RESPOSTA and
// WEB_RESPOSTA_CONTEUDO. Each operation catches its errors, logs them as "-Erro: ...;" and
// gives false; rows written before a failure stay. The envelope's token never reaches the
// log: it shows as "****".
class TDataTirselID : public TDataPadrao {
 public:
  TDataTirselID(const TDataModule* owner, TDataSession* session);

  // Sends the command for company 1 (person 1: token and tax number). FResposta gets the
  // reply body. True when the reply's Codigo is "006" or "008". Without person 1 or
  // without a base address nothing is sent and no row is written.
  bool EnviaComando(ApiWeb::TComando FComando, const std::string& FConteudo, std::string& FResposta);

  // Records and POSTs the envelope text FBody to FURL (whatever method number FMetodo says,
  // which is only recorded) and keeps the reply body in FApiWeb.Resposta. True when the
  // status is 2xx and the reply was read as the reply object.
  bool ApiWebClientHttpTransmiteRequisicao(TApiWeb& FApiWeb, const std::string& FURL, int FMetodo,
                                           const std::string& FBody);

  // Reads FApiWeb.Resposta into FApiWeb.Retorno and FApiWeb.IdwRequisicao and, when the
  // reply carries a Codigo, records it with FIdHTTP's status. True when the body parsed.
  bool ApiWebClientHttpRecebeResposta(TApiWeb& FApiWeb, const HttpResponse& FIdHTTP, int FIdcRequisicao);
};
