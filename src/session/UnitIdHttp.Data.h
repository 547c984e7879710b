#pragma once

#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "session/TDataModule.h"
#include "session/db/TConnection.h"

// The outside services a logged request goes to; stored by number in API_REQUISICAO.API.
enum TApi { apiNenhuma, apiTirsel, apiConnectZap, apiWhatsappGW, apiGoogleFCM, apiReceitaWS };
// HTTP methods; stored by number in API_REQUISICAO.METODO.
enum THttpMethod { hmHead, hmGet, hmPost, hmOptions, hmTrace, hmPut, hmDelete, hmConnect, hmPatch };

// "apiNenhuma".."apiReceitaWS" and "hmHead".."hmPatch"; empty text for a value out of range.
std::string ApiToString(TApi api);
std::string HttpMethodToString(THttpMethod method);

// The HTTP request runner of the web-service commands, owned by the session: one request
// of any method, each exchange recorded in API_REQUISICAO, API_REQUISICAO_CORPO and
// API_REQUISICAO_RESPOSTA on the session's data connection.
class TDataHttp : public TDataModule {
 public:
  explicit TDataHttp(TConnection& dados) : TDataModule("DataHttp"), FDados(dados) {}

  // The identifier of the last logged request; 0 while none.
  int FIdUltimaRequisicao = 0;

  // Sends FBody (CR LF pairs removed) to FURL with the method, through FIdHTTP as the
  // caller configured it (time-outs, headers, credentials); method, URL and body are set
  // here. GET, POST, PUT and PATCH put the answer, whatever its status, into FResponse;
  // HEAD, OPTIONS, TRACE and DELETE leave it as it was; CONNECT sends nothing (and so gives
  // false). True on a 2xx status. The texts of FSegredos (a gateway's key in the URL or
  // body) show as "****" in the log lines and in the recorded URL and body; only the
  // request itself carries them.
  // Database errors and a missing answer are logged and give false.
  bool RequisicaoHTTP(HttpRequest& FIdHTTP, const std::string& FURL, TApi FApi, THttpMethod FMethod,
                      std::string& FResponse, const std::string& FBody = "",
                      const std::vector<std::string>& FSegredos = {});

 private:
  TConnection& FDados;
};
