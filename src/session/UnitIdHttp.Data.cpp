/*
 * Sends an HTTP request through the caller's client and journals it in the database. The journal
 * gets a new identifier from a generator, a request row, an optional body row and, after a 2xx
 * answer, a response row. Secrets the caller lists are masked in the log and in the stored URL and
 * body, but the unmasked URL and body are what is sent. Failures, database errors included, are
 * logged and reported as false.
 */
#include "session/UnitIdHttp.Data.h"

#include <exception>
#include <stdexcept>

#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"

namespace {

std::string Mascarado(std::string texto, const std::vector<std::string>& segredos) {
  for (const std::string& segredo : segredos) {
    if (segredo.empty()) continue;
    // The search resumes four characters past the start of each mask, just after "****". For
    // example, "a=KEY&b=KEY" with the secret "KEY" becomes "a=****&b=****". Empty secrets are
    // skipped.
    for (std::size_t pos = texto.find(segredo); pos != std::string::npos; pos = texto.find(segredo, pos + 4))
      texto.replace(pos, segredo.size(), "****");
  }
  return texto;
}

struct Metodo {
  const char* Nome;     // the HTTP method; null: nothing is sent
  bool ComCorpo;
  bool GuardaResposta;
};

// hmConnect gives no method name, so nothing is sent for it. Only GET, POST, PUT and PATCH keep
// the answer's body.
Metodo MetodoDe(THttpMethod method) {
  switch (method) {
    case hmHead: return {"HEAD", false, false};
    case hmGet: return {"GET", false, true};
    case hmPost: return {"POST", true, true};
    case hmOptions: return {"OPTIONS", true, false};
    case hmTrace: return {"TRACE", true, false};
    case hmPut: return {"PUT", true, true};
    case hmDelete: return {"DELETE", true, false};
    case hmPatch: return {"PATCH", true, true};
    case hmConnect: break;
  }
  return {nullptr, false, false};
}

// "-Retorno = 200 - OK;"
std::string LinhaRetorno(const std::string& codigo, const std::string& texto) {
  std::string linha = "-Retorno = ";
  return linha.append(codigo).append(" - ").append(texto).append(";");
}

}  // namespace

std::string ApiToString(TApi api) {
  static const char* const nomes[] = {"apiNenhuma",    "apiTirsel",    "apiConnectZap",
                                      "apiWhatsappGW", "apiGoogleFCM", "apiReceitaWS"};
  // The value indexes the name table directly; a value outside apiNenhuma to apiReceitaWS gives
  // empty text.
  return api >= apiNenhuma && api <= apiReceitaWS ? nomes[api] : "";
}

std::string HttpMethodToString(THttpMethod method) {
  static const char* const nomes[] = {"hmHead", "hmGet",    "hmPost",    "hmOptions", "hmTrace",
                                      "hmPut",  "hmDelete", "hmConnect", "hmPatch"};
  return method >= hmHead && method <= hmPatch ? nomes[method] : "";
}

bool TDataHttp::RequisicaoHTTP(HttpRequest& FIdHTTP, const std::string& FURL, TApi FApi, THttpMethod FMethod,
                               std::string& FResponse, const std::string& FBody,
                               const std::vector<std::string>& FSegredos) {
  LogScope log(Name(), "RequisicaoHTTP");
  try {
    // Reset first, so a failure before the generator call leaves 0 rather than the previous
    // request's identifier.
    FIdUltimaRequisicao = 0;
    // The caller's client carries no component name.
    log.Value("FIdHTTP", "");
    log.Value("FURL", Mascarado(FURL, FSegredos));
    log.Value("FBody", Mascarado(FBody, FSegredos));
    log.Value("FResponse", FResponse);
    log.Value("FMethod", HttpMethodToString(FMethod));
    log.Value("FApi", ApiToString(FApi));
    log.Prepara("Corpo da requisição");
    // The body sent is this CR/LF-stripped text, while the stored body is the caller's original
    // text, masked.
    const std::string corpo = SemQuebrasCrLf(FBody);

    FIdUltimaRequisicao = static_cast<int>(NovoID(FDados, "GEN_ID_APIREQUISICAO", 1));
    log.Value("Id. da requisição", FIdUltimaRequisicao);
    UpdateSQL(FDados, "INSERT INTO API_REQUISICAO (ID_APIREQUISICAO, API, METODO, URL) VALUES "
                      "(:ID_APIREQUISICAO, :API, :METODO, :URL)",
              {FIdUltimaRequisicao, static_cast<int>(FApi), static_cast<int>(FMethod), Mascarado(FURL, FSegredos)});
    if (!Blank(FBody))
      UpdateSQL(FDados, "INSERT INTO API_REQUISICAO_CORPO (ID_APIREQUISICAO, TXT) VALUES (:ID_APIREQUISICAO, :TXT)",
                {FIdUltimaRequisicao, Mascarado(FBody, FSegredos)});

    log.Step("Transmite", "Requisição HTTP");
    const Metodo metodo = MetodoDe(FMethod);
    HttpResponse resposta;
    // For a method with no name nothing is sent, and the default response's status is what the
    // check below sees.
    if (metodo.Nome) {
      FIdHTTP.Method = metodo.Nome;
      FIdHTTP.Url = FURL;
      FIdHTTP.Body = metodo.ComCorpo ? &corpo : nullptr;
      resposta = HttpSend(FIdHTTP);
      // Body pointed at the local corpo, so it is cleared to keep the caller's client from holding
      // a pointer to it after this call.
      FIdHTTP.Body = nullptr;
      // A transport failure becomes an exception that is caught below, so no response row is
      // written for it.
      if (!resposta.Received) throw std::runtime_error(resposta.Error);
      if (metodo.GuardaResposta) FResponse = resposta.Body;
    }

    log.Line(LinhaRetorno(std::to_string(resposta.Status), resposta.Reason));
    // An answer outside 200–299 returns false and writes no response row, while the request rows
    // already inserted stay.
    if (resposta.Status < 200 || resposta.Status > 299) {
      log.Line("-Requisição não processada;");
      return false;
    }
    log.Registra("Dados do retorno");
    // A method whose answer is not kept records none, not the caller's earlier text.
    const bool comCorpo = metodo.GuardaResposta && !Blank(FResponse);
    UpdateSQL(FDados, "INSERT INTO API_REQUISICAO_RESPOSTA (ID_APIREQUISICAO, CODIGO, RESPOSTA, CORPOTXT) VALUES "
                      "(:ID_APIREQUISICAO, :CODIGO, :RESPOSTA, :CORPOTXT)",
              {FIdUltimaRequisicao, std::to_string(resposta.Status), resposta.Reason,
               comCorpo ? TValue(FResponse) : TValue()});
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
