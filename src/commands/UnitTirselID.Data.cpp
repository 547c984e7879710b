/*
 * The web API client. EnviaComando loads company 1, fills a TApiWeb with the running version, the
 * token, the CNPJ's digits, the base address, the command and the content, and builds the
 * envelope. ApiWebClientHttpTransmiteRequisicao then takes a new request id, records the request,
 * POSTs it and passes the reply to ApiWebClientHttpRecebeResposta. That method parses the reply
 * into Retorno and records it. EnviaComando's result then depends on RespostaSucesso applied to
 * the parsed Codigo. Each level catches its own exceptions and turns them into false.
 */
#include "commands/UnitTirselID.Data.h"

#include <exception>
#include <stdexcept>

#include "commands/ApiWebConfig.h"
#include "common/TextHelpers.h"
#include "platform/PeerLimits.h"
#include "runtime/LogLines.h"
#include "runtime/Versao.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"

namespace {

// "-Retorno = 200 - OK;"
std::string LinhaRetorno(const std::string& codigo, const std::string& texto) {
  std::string linha = "-Retorno = ";
  return linha.append(codigo).append(" - ").append(texto).append(";");
}

}  // namespace

TDataTirselID::TDataTirselID(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataTirselID", owner, session) {}

bool TDataTirselID::EnviaComando(ApiWeb::TComando FComando, const std::string& FConteudo, std::string& FResposta) {
  LogScope log(Name(), "EnviaComando");
  try {
    log.Value("FComando", ApiWeb::ComandoToString(FComando));
    log.Value("FConteudo", FConteudo);
    log.Value("FResposta", FResposta);
    log.Prepara("Dados do emitente");
    TDataSession& sessao = Sessao();
    // Company 1 is loaded first. Without a person id this returns false with no log line, no
    // request and no row.
    sessao.Empresa().DadosEmpresa(1);
    if (sessao.Empresa().IdPessoa() <= 0) return false;

    log.Prepara("Api");
    TApiWeb apiWeb;
    apiWeb.Versao = VersaoEmExecucao();
    apiWeb.Token = sessao.Aux().ApiWebTokenFromPessoa(1);
    apiWeb.CNPJ = SomenteDigitos(sessao.Empresa().CNPJCPF());
    apiWeb.URL = ApiWebURLBase(sessao);
    apiWeb.Comando = FComando;
    apiWeb.Conteudo = FConteudo;
    // The base address is checked only after the token and CNPJ are read, but before anything is
    // recorded or sent.
    if (Blank(apiWeb.URL)) {
      log.Line("-Endereço da API web não configurado (parâmetro ApiWebURL);");
      return false;
    }
    log.Prepara("Conteudo");
    const std::string envelope = EnvelopeTexto(apiWeb);

    log.Executa("Envio da requisição");
    std::string url = apiWeb.URL;
    url.append(apiWeb.Funcao);
    // False also covers a status outside 2xx and a reply that could not be parsed. In those cases
    // FResposta keeps the caller's value.
    if (!ApiWebClientHttpTransmiteRequisicao(apiWeb, url, 1, envelope)) {
      log.Line("-Não foi possível transmitir a requisição;");
      return false;
    }
    // FResposta gets the reply body whenever the transmission succeeded, even when the Codigo then
    // fails.
    FResposta = apiWeb.Resposta;
    log.Line("-Verifica resposta;");
    if (RespostaSucesso(apiWeb.Retorno.Codigo)) {
      log.Result("Sim");
      return true;
    }
    log.Line("-Comando não executado;");
    return false;
  } catch (const std::exception& e) {
    log.Line(StepLine("Erro", e.what()));
    return false;
  }
}

bool TDataTirselID::ApiWebClientHttpTransmiteRequisicao(TApiWeb& FApiWeb, const std::string& FURL, int FMetodo,
                                                        const std::string& FBody) {
  LogScope log(Name(), "ApiWebClientHttpTransmiteRequisicao");
  try {
    log.Value("FURL", FURL);
    log.Value("FBody", EnvelopeMascarado(FBody, FApiWeb.Token));
    log.Value("FMetodo", FMetodo);
    log.Prepara("Conteúdo da requisição");
    TConnection& dados = Sessao().ConDADOS;
    // The id comes from the GEN_ID_WEBREQUISICAO generator. It is the key of all four tables and
    // is put inside the envelope before sending.
    const std::int64_t idc = NovoID(dados, "GEN_ID_WEBREQUISICAO", 1);
    const std::string conteudo = EnvelopeComIdentificador(FBody, idc);
    // The recorded content keeps its line breaks. The body actually sent has CR and LF removed.
    const std::string corpo = SemQuebrasCrLf(conteudo);

    log.Registra("Dados da requisição");
    log.Value("Idc da requisição", idc);
    // The request rows are written before sending, so a connection failure still leaves the
    // request recorded with no response rows.
    UpdateSQL(dados, "INSERT INTO WEB_REQUISICAO (ID_WEBREQUISICAO, METODO, URL) VALUES (:ID_WEBREQUISICAO, :METODO, :URL)",
              {idc, FMetodo, FURL});
    UpdateSQL(dados, "INSERT INTO WEB_REQUISICAO_CONTEUDO (ID_WEBREQUISICAO, CONTEUDO) VALUES (:ID_WEBREQUISICAO, :CONTEUDO)",
              {idc, conteudo});
    log.Value("URL", FURL);

    log.Prepara("Componente de envio");
    HttpRequest pedido;
    pedido.ConnectTimeoutMs = 10000;
    pedido.ReadTimeoutMs = 10000;
    pedido.Limits = LimitesDoPar("ApiWeb");
    pedido.Headers = {"Content-Type: application/json; charset = \"UTF-8\""};

    log.Step("Transmite", "Requisição http");
    pedido.Method = "POST";
    pedido.Url = FURL;
    // Body points at corpo, a local of this try block, so corpo must stay alive until HttpSend
    // returns.
    pedido.Body = &corpo;
    const HttpResponse resposta = HttpSend(pedido);
    // A request that got no reply throws here. The catch below logs the error text and gives
    // false.
    if (!resposta.Received) throw std::runtime_error(resposta.Error);
    // The reply body is kept before the status check, so a non-2xx reply still leaves its body in
    // FApiWeb.Resposta.
    FApiWeb.Resposta = resposta.Body;
    log.Line(LinhaRetorno(std::to_string(resposta.Status), resposta.Reason));
    if (resposta.Status < 200 || resposta.Status > 299) {
      log.Line("-Requisição não processada;");
      return false;
    }
    log.Verifica("Resposta da requisição http");
    if (!ApiWebClientHttpRecebeResposta(FApiWeb, resposta, static_cast<int>(idc))) {
      log.Line("-Erro ao receber resposta da requisição;");
      return false;
    }
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Line(StepLine("Erro", e.what()));
    return false;
  }
}

bool TDataTirselID::ApiWebClientHttpRecebeResposta(TApiWeb& FApiWeb, const HttpResponse& FIdHTTP,
                                                   int FIdcRequisicao) {
  LogScope log(Name(), "ApiWebClientHttpRecebeResposta");
  // Only a successful parse sets resultado. A parse error is caught inside, so the Codigo check
  // and the recording still run on whatever Retorno holds.
  bool resultado = false;
  try {
    // The client is made for the one request and carries no component name.
    log.Value("FIdHTTP", "");
    log.Value("FIdcRequisicao", FIdcRequisicao);
    log.Verifica("Conteudo da resposta");
    try {
      FApiWeb.Retorno = LeConteudoResposta(FApiWeb.Resposta);
      FApiWeb.IdwRequisicao = FApiWeb.Retorno.IdwRequisicao;
      resultado = true;
    } catch (const std::exception& e) {
      log.Line(StepLine("Erro", e.what()));
    }

    log.Line("-Exibe: Mensagem de retorno do servidor;");
    // With no Codigo, no response rows are written and the parse outcome is returned as it stands.
    if (Blank(FApiWeb.Retorno.Codigo)) {
      log.Line("-Resposta não informada;");
      return resultado;
    }
    log.Line(LinhaRetorno(FApiWeb.Retorno.Codigo, FApiWeb.Retorno.Mensagem));
    log.Line("-Registra dados da resposta;");
    log.Value("Idw da requisição", FApiWeb.IdwRequisicao);
    TConnection& dados = Sessao().ConDADOS;
    UpdateSQL(dados, "INSERT INTO WEB_RESPOSTA (ID_WEBREQUISICAO, IDW_RESPOSTA, CODIGO, RESPOSTA) VALUES "
                     "(:ID_WEBREQUISICAO, :IDW_RESPOSTA, :CODIGO, :RESPOSTA)",
              {FIdcRequisicao, FApiWeb.IdwRequisicao, std::to_string(FIdHTTP.Status), FIdHTTP.Reason});
    UpdateSQL(dados, "INSERT INTO WEB_RESPOSTA_CONTEUDO (ID_WEBREQUISICAO, CONTEUDO) VALUES "
                     "(:ID_WEBREQUISICAO, :CONTEUDO)",
              {FIdcRequisicao, FApiWeb.Resposta});
    log.Result(resultado ? "Sim" : "Não");
    return resultado;
  } catch (const std::exception& e) {
    log.Line(StepLine("Erro", e.what()));
    return false;
  }
}
