// The requests of the DFe distribution: the company's request for the configured
// environment, the call with the issuer's certificate, and the single-query form.
#include <string>
#include <utility>

#include "commands/CertificadoNFe.h"
#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "runtime/Log.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"

namespace {

const char* const kUrlProducao = "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx";
const char* const kUrlHomologacao = "https://hom1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx";

}  // namespace

// Type 2 is the purchase form, with no document id; every distribution command stops when it
// fails.
bool TDataOperacao::PreparaDistribuicaoDFe(const LogScope& log) {
  log.Prepara("Verificação");
  if (ConfiguraNFe(0, 2)) return true;
  log.Line("-Não foi possível preparar a verificação de DFe(s);");
  return false;
}

// Only the environment, state and the company's CNPJ digits are set; callers add the query kind,
// NSU or key.
TDistDFeIntPedido TDataOperacao::PedidoDistribuicaoDFe() {
  TDataSessionEmpresa& empresa = Sessao().Empresa();
  TDistDFeIntPedido pedido;
  // WS_AMBIENTE: 0 production, 1 homologation; the service's tpAmb: 1 and 2.
  pedido.TpAmb = FConfiguracoesNFe.WebServices.Ambiente == 0 ? 1 : 2;
  pedido.CUFAutor = empresa.IdEstado();
  pedido.CNPJCPF = SomenteDigitos(empresa.CNPJCPF());
  return pedido;
}

TDFeDistribuicaoResultado TDataOperacao::ConsultaDistribuicaoDFe(const TDistDFeIntPedido& pedido) {
  TDataSession& sessao = Sessao();
  // Any tpAmb other than 1 uses the homologation address.
  const bool producao = pedido.TpAmb == 1;
  TDFeDistribuicaoConexao conexao;
  // A session parameter replaces the built-in address when set; the CA file parameter defaults to
  // empty.
  conexao.Url = producao ? ParametroTexto(sessao, "DFeDistribuicaoURLProducao", kUrlProducao)
                         : ParametroTexto(sessao, "DFeDistribuicaoURLHomologacao", kUrlHomologacao);
  conexao.CaFile = ParametroTexto(sessao, "DFeDistribuicaoCertificadoCA", "");
  conexao.TimeoutMs = FConfiguracoesNFe.WebServices.TimeOut;
  // Without a loaded certificate, Pfx and Senha stay unset; when set, they point into
  // FCertificado, which lives as long as this object.
  if (const TCertificadoNFe* certificado = Certificado()) {
    conexao.Pfx = &certificado->DadosPFX();
    conexao.Senha = &certificado->Senha();
  }
  AdicionaLog(ValueLine("URL", conexao.Url));
  TDFeDistribuicaoResultado resultado = DFeDistribuicaoConsulta(conexao, pedido);
  // Only a request that could not be made logs its reason here; callers log the error of an
  // unanswered request.
  if (!resultado.Feita) AdicionaLog(ValueLine("Motivo", resultado.Erro));
  return resultado;
}

bool TDataOperacao::ComandoDFeDistribuicaoConsulta(TDistrDFeTipo FTipo, const std::string& FChave,
                                                   const std::string& FNSU) {
  LogScope log(Name(), "ComandoDFeDistribuicaoConsulta");
  log.Value("FTipo", static_cast<int>(FTipo));
  log.Value("FChave", FChave);
  log.Value("FNSU", FNSU);
  TDataSession& sessao = Sessao();
  TConnection& dados = sessao.ConDADOS;
  if (!PreparaDistribuicaoDFe(log)) return false;
  TDistDFeIntPedido pedido = PedidoDistribuicaoDFe();
  // Any type other than key or NSU asks by last NSU.
  pedido.Consulta = FTipo == tdidfeConsultaChave ? TDistDFeConsulta::Chave
                    : FTipo == tdidfeConsultaNSU ? TDistDFeConsulta::NSU
                                                 : TDistDFeConsulta::UltimoNSU;
  pedido.Chave = FChave;
  // A blank NSU is sent as "0"; otherwise the trimmed text is sent.
  pedido.NSU = Trim(FNSU).empty() ? "0" : Trim(FNSU);
  // A non-empty text names why the request is refused; in that case nothing is recorded and no
  // query is made.
  const std::string invalido = PedidoDistDFeInvalido(pedido);
  if (!invalido.empty()) {
    log.Line("-Consulta inválida: " + invalido + ";");
    return false;
  }
  TDataSessionEmpresa& empresa = sessao.Empresa();
  // The id is reserved before the call so that the answer, or its error, can be written to the
  // same row afterwards.
  const std::int64_t id = NovoID(dados, "GEN_ID_DFECONSULTA");
  // The product's table names no column for the key or NSU asked for: they are in the log.
  UpdateSQL(dados,
            "INSERT INTO DFE_CONSULTA (ID_DFECONSULTA, DATAHORA, TIPO, ID_EMITENTE, CUF, CNPJ) VALUES "
            "(:ID, :DATAHORA, :TIPO, :ID_EMITENTE, :CUF, :CNPJ)",
            {id, TValue::FromDateTime(Now()), static_cast<int>(FTipo), empresa.IdPessoa(), empresa.IdEstado(),
             pedido.CNPJCPF});
  log.Executa("Consulta da distribuição de DFe");
  TDFeDistribuicaoResultado resultado = ConsultaDistribuicaoDFe(pedido);
  TRetDistDFeInt& r = resultado.Retorno;
  // Runs whatever the outcome, with each value cut to its column width: 3, 255 and 1024
  // characters.
  UpdateSQL(dados,
            "UPDATE DFE_CONSULTA SET RETORNO_COD = :COD, RETORNO_TXT = :TXT, RETORNO_ERRO = :ERRO WHERE "
            "ID_DFECONSULTA = :ID",
            {r.CStat.substr(0, 3), r.XMotivo.substr(0, 255), resultado.Erro.substr(0, 1024), id});
  if (!resultado.Respondida) {
    log.Line("-EDistribuicaoDFe: " + resultado.Erro + ";");
    return false;
  }
  log.Value("FStatus", r.CStat);
  log.Value("FMotivo", r.XMotivo);
  FItensDFe.clear();
  FItensDFe.reserve(r.Documentos.size());
  for (TDocZip& documento : r.Documentos) FItensDFe.push_back(LeItemDFe(std::move(documento)));
  // Applies only on 138, and only to the first full invoice (schprocNFe) among the items; the loop
  // stops after it whether or not it was stored.
  if (r.CStat.substr(0, 3) == "138") {
    for (const TItemDFe& item : FItensDFe) {
      if (item.Schema != schprocNFe) continue;
      const std::string arquivo = StringToXML(item.Xml);
      // StringToXML writes the text into the shared temp file, which ArquivaXML stores under the
      // item's key, replacing any stored copy.
      if (!arquivo.empty()) ArquivaXML(item.resDFe.chDFe, arquivo, true);
      break;
    }
  }
  log.Result("Sim");
  return true;
}
