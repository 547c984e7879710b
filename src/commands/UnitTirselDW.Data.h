#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/RestEventClient.h"
#include "session/UnitPadrao.Data.h"

class LogScope;
class TDataSession;

// The queries to the maker's central server, events of a REST Dataware server: the
// maker's invoices to this company and their documents, and the check of which of the
// company's phone numbers use WhatsApp. Every event carries the company's tax number
// (CNPJ) and its identifier in the maker's web system (Registro).
//
// Each operation logs its steps under "DataTirselDW", catches every error ("-Erro: ...;")
// and gives false when the request did not go out, the server answered with an error, or
// the event's Result was not true. Created on the session for one command and freed
// after it.
class TDataTirselDW : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataTirselDW(const TDataModule* owner, TDataSession* session);

  // The client that carries the events, configured by ConfigClientREST before each call.
  TRestEventClient RESTClientPooler;
  const std::string EventosRegistro = "TDataServerMethods.EventosRegistro";
  const std::string EventosPessoa = "TDataServerMethods.EventosPessoa";
  const std::string EventosOne = "TDataServerMethods.EventosOne";

  // The company's invoices as the server's JSON text, into FJsonData (left as it was when
  // the call fails).
  bool ConsultaFaturasEmpresa(std::string& FJsonData);

  // The document of the invoice FIdwRegFatura: its bytes replace FArquivo's.
  bool BaixaDocumentoFatura(const std::string& FIdwRegFatura, std::string& FArquivo);

  // Sends every distinct number of PESSOA_FONES, as digits, and sets TIPOF of the rows
  // whose digits the answer names: 3 (WhatsApp) for "whatsapp" 1, 4 (other) otherwise.
  // A malformed answer ends the call with false; rows updated before it keep their kind.
  bool VerificaWhatsappFones();

  // The same exchange through the event "PostTelefone", sending only numbers of at least
  // 8 digits (the digits alone, through ONLYNUMBER).
  bool OnePostTelefone();

  // Reads the server's address, login and scheme from the parameters "TirselDWHost",
  // "TirselDWPorta", "TirselDWUsuario", "TirselDWSenha" (secret) and "TirselDWHttps" into
  // RESTClientPooler, with the client's fixed time-outs and user agent.
  void ConfigClientREST();

 private:
  // The frame's start: "-Prepara: Parâmetros;" and the event's parameter set holding
  // CNPJ and Registro; raises when there is no session.
  std::vector<TRdwParam> Parametros(const LogScope& log, std::string& FCnpj, std::string& FRegistro);
  // Logs the request lines, appends the out-parameters Mensagem and Result and sends;
  // false (logged) when the request did not go out or the server answered with an error
  // message. entradas: the operation's input lines.
  bool Envia(const LogScope& log, const std::string& grupo, const std::string& evento,
             std::vector<TRdwParam>& params, const std::string& FCnpj, const std::string& FRegistro,
             const std::vector<std::pair<std::string, std::string>>& entradas, TRdwResposta& resposta);
  // The answer's out-parameter by upper-case name, empty when absent.
  static std::string Saida(const TRdwResposta& resposta, const std::string& nome);
  // Whether the answer's Result is true.
  static bool Resultado(const TRdwResposta& resposta);
  // "-Verifica: Resultado;" and the event's Result: "-Result = OK;" and true, or its text.
  static bool VerificaResultado(const LogScope& log, const TRdwResposta& resposta);
  // The answer's phone list: each element logged and its rows' TIPOF set. Raises for a
  // text that is not a JSON array or an element without "numero" or a numeric "whatsapp".
  void RegistraFonesRetorno(const LogScope& log, const std::string& FJsonRetorno);
};
