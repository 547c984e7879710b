/*
 * Sends WhatsGW gateway requests. Each public operation writes its parameters to a log scope, with
 * a non-empty key shown only as the mask, builds the JSON body with WhatsGwCorpo and hands it to
 * Requisita. Requisita joins the session parameter's base address with the operation's path and
 * posts through the session's request runner, passing the key as a secret. It then reads the
 * answer's result and logs it. The only state is the session borrowed through Sessao(); each call
 * builds its own HttpRequest, so calls share nothing.
 */
#include "commands/UnitWhatsGW.Data.h"

#include <vector>

#include "commands/WhatsGwCorpo.h"
#include "commands/WhatsGwResposta.h"
#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "common/DateTime.h"
#include "platform/HttpClient.h"
#include "platform/PeerLimits.h"
#include "runtime/LogLines.h"
#include "session/UnitIdHttp.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// Used when the session has no "WhatsappGWURL" parameter; Requisita strips trailing slashes before
// appending the path.
const char* const kUrlPadrao = "https://app.whatsgw.com.br";
// Logged in place of a non-empty key; an empty key is logged as empty, so a missing key still
// shows in the log.
const char* const kMascara = "****";

// "-apikey= value;": the gateway's own label form, without a blank before "=".
std::string LinhaValor(const std::string& rotulo, const std::string& valor) {
  std::string linha = "-";
  return linha.append(rotulo).append("= ").append(valor).append(";");
}

// How the result of a request is judged and logged; the number check words its refusal
// with "-" where the sends use "=".
enum class TRecusa { Envio, Consulta };

}  // namespace

const char* const TDataWhatsGW::UserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/51.0.2704.103 Safari/537.36";

TDataWhatsGW::TDataWhatsGW(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataWhatsGW", owner, session) {}

namespace {

// Sends the body and judges the answer; the operation's own lines before it are written.
bool Requisita(TDataSession& sessao, const LogScope& log, const std::string& caminho, const std::string& corpo,
               const std::string& apikey, TRecusa recusa) {
  log.Prepara("Componente de envio");
  HttpRequest cliente;
  cliente.ConnectTimeoutMs = 5000;
  cliente.ReadTimeoutMs = 5000;
  // Limits are looked up under the fixed peer name "WhatsApp", the same for all three operations.
  cliente.Limits = LimitesDoPar("WhatsApp");
  cliente.Headers = {std::string("User-Agent: ") + TDataWhatsGW::UserAgent, "Content-Type: application/json"};
  std::string url = sessao.Parametros().Parametro("WhatsappGWURL", kUrlPadrao).AsString();
  while (!url.empty() && url.back() == '/') url.pop_back();
  url.append(caminho);

  log.Line("-Executa: Envio da requsição;");
  std::string resposta;
  // The key as it stands and as it was escaped into the body, so either form is masked.
  const std::vector<std::string> segredos = {JsonEscapado(apikey), apikey};
  // On a false return the answer is not parsed, and the operation fails after the "=" line.
  if (!sessao.Http().RequisicaoHTTP(cliente, url, apiWhatsappGW, hmPost, resposta, corpo, segredos)) {
    log.Line("=Requisição não enviada;");
    return false;
  }
  log.Verifica("Resultado");
  log.Line(LinhaValor("Response", resposta));
  // LeWhatsGwResposta is not guarded here: an exception it raises leaves Requisita and the public
  // operation before any of the lines below are written.
  const TWhatsGwResposta lida = LeWhatsGwResposta(resposta);
  log.Line(LinhaValor("Result", lida.Result));
  if (lida.ResultMessage) log.Line(LinhaValor("Result_message", *lida.ResultMessage));
  // Only the result decides. The raw answer, upper-cased by WhatsGwMaiusculas, is logged with the
  // refusal so the gateway's wording can be read.
  if (!WhatsGwResultadoConfirmado(lida.Result)) {
    std::string linha = recusa == TRecusa::Envio ? "=" : "-";
    log.Line(linha.append("Resultado não confirmado. [").append(WhatsGwMaiusculas(resposta)).append("];"));
    return false;
  }
  log.Result("Sim");
  return true;
}

}  // namespace

bool TDataWhatsGW::EnviaTexto(const std::string& apikey, const std::string& phone_number,
                              const std::string& message_custom_id, const std::string& message_body,
                              const std::string& contact_phone_number) {
  LogScope log(Name(), "EnviaTexto");
  log.Line(LinhaValor("apikey", apikey.empty() ? "" : kMascara));
  log.Line(LinhaValor("phone_number", phone_number));
  log.Line(LinhaValor("contact_phone_number", contact_phone_number));
  log.Line(LinhaValor("message_body", message_body));
  log.Line(LinhaValor("message_custom_id", message_custom_id));
  log.Prepara("Parâmetro(s) de envio");
  // The text body fixes message_type "text", check_status "1" and message_to_group "0". It stamps
  // schedule with the local clock in yyyy/MM/dd hh:mm:ss form at the moment of the call.
  const std::string corpo = WhatsGwCorpo({{"apikey", apikey},
                                          {"phone_number", phone_number},
                                          {"contact_phone_number", contact_phone_number},
                                          {"message_custom_id", message_custom_id},
                                          {"message_type", "text"},
                                          {"message_body", message_body},
                                          {"check_status", "1"},
                                          {"schedule", FormatDateTime("yyyy/MM/dd hh:mm:ss", Now())},
                                          {"message_to_group", "0"}});
  return Requisita(Sessao(), log, "/api/WhatsGw/Send", corpo, apikey, TRecusa::Envio);
}

bool TDataWhatsGW::EnviaArquivo(const std::string& apikey, const std::string& phone_number,
                                const std::string& message_body, const std::string& Fmessage_body_filename,
                                const std::string& Fmessage_body_mimetype, const std::string& Fmessage_caption,
                                const std::string& Fmessage_type, const std::string& message_custom_id,
                                const std::string& contact_phone_number) {
  LogScope log(Name(), "EnviaArquivo");
  log.Line(LinhaValor("apikey", apikey.empty() ? "" : kMascara));
  log.Line(LinhaValor("phone_number", phone_number));
  log.Line(LinhaValor("contact_phone_number", contact_phone_number));
  // For a file, message_body is the whole Base64 content, so this log line carries it in full.
  log.Line(LinhaValor("message_body", message_body));
  log.Line(LinhaValor("message_custom_id", message_custom_id));
  log.Line(LinhaValor("Fmessage_type", Fmessage_type));
  log.Line(LinhaValor("Fmessage_caption", Fmessage_caption));
  log.Line(LinhaValor("Fmessage_body_mimetype", Fmessage_body_mimetype));
  log.Line(LinhaValor("Fmessage_body_filename", Fmessage_body_filename));
  log.Prepara("Parâmetro(s) de envio");
  // Unlike the text body, this one has no check_status, schedule or message_to_group; the type,
  // caption, MIME type and file name come from the caller.
  const std::string corpo = WhatsGwCorpo({{"apikey", apikey},
                                          {"phone_number", phone_number},
                                          {"contact_phone_number", contact_phone_number},
                                          {"message_custom_id", message_custom_id},
                                          {"message_type", Fmessage_type},
                                          {"message_caption", Fmessage_caption},
                                          {"message_body_mimetype", Fmessage_body_mimetype},
                                          {"message_body_filename", Fmessage_body_filename},
                                          {"message_body", message_body}});
  // The same path as EnviaTexto; only the body's fields differ.
  return Requisita(Sessao(), log, "/api/WhatsGw/Send", corpo, apikey, TRecusa::Envio);
}

bool TDataWhatsGW::CheckExistNumbers(const std::string& apikey, const std::string& phone_number,
                                     const std::string& Fnumbers) {
  LogScope log(Name(), "CheckExistNumbers");
  log.Line(LinhaValor("apikey", apikey.empty() ? "" : kMascara));
  log.Line(LinhaValor("phone_number", phone_number));
  log.Line(LinhaValor("Fnumbers", Fnumbers));
  log.Prepara("Parâmetro(s) de envio");
  const std::string corpo = WhatsGwCorpo({{"apikey", apikey}, {"phone_number", phone_number}, {"numbers", Fnumbers}});
  // The answer's per-number findings are only logged by Requisita; the caller learns no more than
  // whether the gateway confirmed the request.
  return Requisita(Sessao(), log, "/api/WhatsGw/CheckExistNumbers", corpo, apikey, TRecusa::Consulta);
}
