/*
 * Builds and sends this class's REST Dataware events and reads their answers. ConfigClientREST
 * loads the client settings from session parameters, and Parametros starts each event's parameter
 * list with the company's CNPJ and Registro. Envia appends the out-parameters, reconfigures the
 * client and sends the event. Saida, Resultado and VerificaResultado read the answer's
 * out-parameters. An operation calls Parametros, adds its own parameters, calls Envia, and then
 * reads the outputs, so a change to a parameter takes effect on the next request.
 */
#include "commands/UnitTirselDW.Data.h"

#include "platform/PeerLimits.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// The maker's API host; the events listen on their own port there.
const char* const HostPadrao = "api.tirsel.com.br";
// Fallbacks that ConfigClientREST uses when the matching TirselDW session parameter is not set.
const int PortaPadrao = 299;
const char* const UsuarioPadrao = "Tirsel";
const char* const SenhaPadrao = "Quavix4816";
const char* const UserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/41.0.2227.0 Safari/537.36";

}  // namespace

TDataTirselDW::TDataTirselDW(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataTirselDW", owner, session) {}

void TDataTirselDW::ConfigClientREST() {
  TDataSessionParametro& parametros = Sessao().Parametros();
  // Each Parametro call gives the stored value, or the default passed with it when the parameter
  // is absent.
  RESTClientPooler.Host = parametros.Parametro("TirselDWHost", HostPadrao).AsString();
  RESTClientPooler.Porta = static_cast<int>(parametros.Parametro("TirselDWPorta", PortaPadrao).AsInteger());
  RESTClientPooler.Usuario = parametros.Parametro("TirselDWUsuario", UsuarioPadrao).AsString();
  RESTClientPooler.Senha = parametros.Parametro("TirselDWSenha", SenhaPadrao, /*secret=*/true).AsString();
  // The server speaks plain HTTP; a server that offers HTTPS gets certificate checks.
  RESTClientPooler.Https = parametros.Parametro("TirselDWHttps", 0).AsInteger() == 1;
  RESTClientPooler.VerificaCertificado = true;
  // Fixed time-outs: 3 seconds to connect and 10 seconds for each request. No parameter changes
  // them.
  RESTClientPooler.ConnectTimeoutMs = 3000;
  RESTClientPooler.RequestTimeoutMs = 10000;
  RESTClientPooler.Limites = LimitesDoPar("Central");
  RESTClientPooler.UserAgent = UserAgent;
}

std::vector<TRdwParam> TDataTirselDW::Parametros(const LogScope& log, std::string& FCnpj, std::string& FRegistro) {
  log.Prepara("Parâmetros");
  TDataSession& sessao = Sessao();
  // These are out parameters, so Envia can log the same CNPJ and Registro that this call put in
  // the event.
  FCnpj = sessao.Empresa().CNPJCPF();
  FRegistro = sessao.Empresa().IdwPessoa();
  return {TRdwParam::DeTexto("CNPJ", FCnpj), TRdwParam::DeTexto("Registro", FRegistro)};
}

bool TDataTirselDW::Envia(const LogScope& log, const std::string& grupo, const std::string& evento,
                          std::vector<TRdwParam>& params, const std::string& FCnpj, const std::string& FRegistro,
                          const std::vector<std::pair<std::string, std::string>>& entradas, TRdwResposta& resposta) {
  log.Executa("Envio de requisição");
  log.Value("CNPJ", FCnpj);
  log.Value("Registro", FRegistro);
  for (const auto& [nome, valor] : entradas) log.Value(nome, valor);
  // These are appended to the caller's vector after the operation's own parameters, so each send
  // needs a fresh list from Parametros.
  params.push_back(TRdwParam::Saida("Mensagem", TRdwParam::String));
  params.push_back(TRdwParam::Saida("Result", TRdwParam::Boolean));
  // The client is reconfigured just before every send, so it never keeps settings from an earlier
  // event.
  ConfigClientREST();
  resposta = RESTClientPooler.SendEvent(grupo, evento, params);
  // A request that did not go out gives false before the answer is read. An error text gives false
  // even when Result is true.
  if (!resposta.Enviado) {
    log.Line("-Requisição não enviada;");
    return false;
  }
  log.Verifica("Mensagem de erro");
  if (!resposta.Erro.empty()) {
    std::string linha = "-Erro no retorno da requisição (";
    log.Line(linha.append(resposta.Erro).append(");"));
    return false;
  }
  return true;
}

// The text must be exactly "true": "True", "1" or an absent Result all count as false.
bool TDataTirselDW::Resultado(const TRdwResposta& resposta) { return Saida(resposta, "RESULT") == "true"; }

bool TDataTirselDW::VerificaResultado(const LogScope& log, const TRdwResposta& resposta) {
  log.Verifica("Resultado");
  if (Resultado(resposta)) {
    log.Value("Result", "OK");
    return true;
  }
  // The Boolean as the answer wrote it ("false"), empty when the server left it out.
  log.Value("Result", Saida(resposta, "RESULT"));
  return false;
}

// The lookup uses the exact key. Callers pass the names in upper case ("RESULT", "JSONDATA") even
// though the parameters were declared as "Result" and "JsonData".
std::string TDataTirselDW::Saida(const TRdwResposta& resposta, const std::string& nome) {
  const auto valor = resposta.Saidas.find(nome);
  return valor == resposta.Saidas.end() ? std::string() : valor->second;
}
