// The daily DFe distribution: queries by last NSU until the service has nothing newer,
// registering what each answer returns.
#include <string>
#include <utility>

#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitAuxiliar.Data.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Empresa.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace {

// An NSU as stored and compared: its digits without leading zeros ("0" for none); "0" for
// anything that is not 1 to 15 digits.
std::string NSUNormalizado(const std::string& texto) {
  // Example: " 00450 " trims to "00450" and gives "450"; "000" gives "0" because no nonzero digit
  // is found.
  const std::string nsu = Trim(texto);
  if (!NSUValido(nsu)) return "0";
  const std::size_t primeiro = nsu.find_first_not_of('0');
  return primeiro == std::string::npos ? "0" : nsu.substr(primeiro);
}

// The NSU as a number; padrao when it is not one.
std::int64_t NSUNumero(const std::string& nsu, std::int64_t padrao) {
  // A valid NSU has at most 15 digits, so stoll cannot overflow here.
  return NSUValido(nsu) ? static_cast<std::int64_t>(std::stoll(nsu)) : padrao;
}

// Logs the query number and the answer's status, reason and NSUs under the names the log uses.
void LinhasRetorno(const LogScope& log, int consulta, const TRetDistDFeInt& r) {
  log.Value("Consulta", consulta);
  log.Value("FStatus", r.CStat);
  log.Value("FMotivo", r.XMotivo);
  log.Value("FUltimoNSU", r.UltNSU);
  log.Value("FMaximoNSU", r.MaxNSU);
}

}  // namespace

bool TDataOperacao::ComandoDFeDistribuicaoConsulta() {
  LogScope log(Name(), "ComandoDFeDistribuicaoConsulta");
  log.Value("Tipo consulta", "tdidfeConsulta");
  TDataSession& sessao = Sessao();
  TConnection& dados = sessao.ConDADOS;

  if (!PreparaDistribuicaoDFe(log)) return false;

  log.Verifica("Último NSU registrado");
  const auto config =
      SelectSQL(dados, "SELECT ULTIMO_NSU, MAX_CONSULTAS FROM SYSTEM_CONFIG_NFCOMPRA WHERE ID_CONFIGNFC = 1");
  const std::string registrado = config->IsEmpty() ? std::string() : Trim(config->Field(0).AsString());
  // A missing row or blank column starts at "0"; a stored "000123" is queried as "123".
  std::string nsu = registrado.empty() ? "0" : NSUNormalizado(registrado);
  if (!registrado.empty() && !NSUValido(registrado)) log.Line("-NSU registrado inválido (" + registrado + ");");
  log.Value("NSU registrado", nsu);
  // Starting over from 0 makes the service send everything again: only by the operator's
  // choice, and said so.
  if (ParametroInteiro(sessao, "DFeUltimoNSUzerado", 0) == 1) {
    nsu = "0";
    log.Line("-NSU zerado por escolha do operador (DFeUltimoNSUzerado = 1);");
  }
  if (ParametroInteiro(sessao, "DFeUltimoNSUzeradoDia", 0) == 1) {
    // The key carries today's date as yyyyMMdd, and the NSU is zeroed only when Registro returns
    // true for it, which the log line calls a new run in the day.
    if (sessao.Aux().Registro("ULTIMONSU" + FormatDateTime("yyyyMMdd", Date()), true)) {
      nsu = "0";
      log.Line("-NSU zerado por escolha do operador (DFeUltimoNSUzeradoDia = 1, nova execução no dia);");
    }
  }
  log.Value("NSU à consultar", nsu);

  log.Verifica("Máximo de consultas permitidas");
  // Holds 0 when the row is missing; 0 or less puts no bound on the loop below.
  const int maximoConsultas = config->IsEmpty() ? 0 : config->Field(1).AsInteger();

  log.Verifica("Dados do emitente");
  TDataSessionEmpresa& empresa = sessao.Empresa();
  log.Value("FCNPJ", SomenteDigitos(empresa.CNPJCPF()));
  log.Value("FCUF", empresa.IdEstado());
  log.Verifica("Conexão de internet");
  // Fails before any query, so the stored NSU and DFE_CONSULTA are left untouched.
  if (!sessao.Aux().InternetOK(false)) return false;
  log.Verifica("Web service");

  TDistDFeIntPedido pedido = PedidoDistribuicaoDFe();
  pedido.Consulta = TDistDFeConsulta::UltimoNSU;
  int consultas = 0;
  TRetDistDFeInt retorno;
  while (true) {
    ++consultas;
    log.Prepara("Consulta da distribuição de DFe");
    log.Line("-Consulta nº " + std::to_string(consultas) + ";");
    log.Value("NSU", nsu);
    log.Executa("Consulta da distribuição de DFe");
    // Each pass asks for what follows nsu, which moves to the answer's last NSU at the end of the
    // pass.
    pedido.NSU = nsu;
    TDFeDistribuicaoResultado resultado = ConsultaDistribuicaoDFe(pedido);
    if (!resultado.Feita) {
      log.Line("-Não foi possível executar o procedimento de consulta de documento(s) destinado(s);");
      return false;
    }
    if (!resultado.Respondida) {
      // As the product has it: a failed request ends the run as done, the NSU kept.
      log.Line("-EDistribuicaoDFe: " + resultado.Erro + ";");
      // retorno still holds the previous answer here, or its default values on the first query.
      LinhasRetorno(log, consultas, retorno);
      return true;
    }
    retorno = std::move(resultado.Retorno);

    log.Verifica("Retorno da consulta");
    LinhasRetorno(log, consultas, retorno);
    const std::string ultimo = NSUNormalizado(retorno.UltNSU);
    const std::string maximo = NSUNormalizado(retorno.MaxNSU);
    log.Registra("Retorno da consulta");
    // Only a nonzero answer NSU is stored, so an invalid or empty value never resets ULTIMO_NSU to
    // zero.
    if (ultimo != "0")
      UpdateSQL(dados, "UPDATE SYSTEM_CONFIG_NFCOMPRA SET ULTIMO_NSU = :ULTIMO_NSU WHERE ID_CONFIGNFC = 1", {ultimo});
    if (maximo != "0") sessao.Parametros().GravaParametro("NFTMaximoNSU", TValue(maximo));
    // Writes one row per answered query; NSUNumero turns the normalised NSUs into numbers for the
    // numeric columns.
    UpdateSQL(dados,
              "INSERT INTO DFE_CONSULTA (ID_DFECONSULTA, DATAHORA, TIPO, ID_EMITENTE, CUF, CNPJ, NSU_ULTIMO, "
              "NSU_MAXIMO) VALUES (:ID, :DATAHORA, 0, :ID_EMITENTE, :CUF, :CNPJ, :NSU_ULTIMO, :NSU_MAXIMO)",
              {NovoID(dados, "GEN_ID_DFECONSULTA"), TValue::FromDateTime(Now()), empresa.IdPessoa(),
               empresa.IdEstado(), pedido.CNPJCPF, NSUNumero(ultimo, 0), NSUNumero(maximo, 0)});

    log.Verifica(
        "Status de retorno da consulta (138 - Documento(s) localizado(s) para o Destinatário; 137 - Não)");
    // Only the first three characters are compared. 137 means nothing was found, and it ends the
    // run with false like any other code.
    const std::string status = retorno.CStat.substr(0, 3);
    if (status != "138" && status != "137") {
      log.Line("-Falha ao realizar a consulta = " + retorno.CStat + " - " + retorno.XMotivo + ";");
      return false;
    }
    if (status == "137") {
      log.Line("-Retorno = " + retorno.CStat + " - " + retorno.XMotivo + ";");
      return false;
    }
    log.Verifica("Documento(s) retornado(s) pela consulta");
    // Each document's XML moves into its item: an answer's documents (up to 50 of up to
    // 512 KiB) are held once.
    FItensDFe.clear();
    FItensDFe.reserve(retorno.Documentos.size());
    for (TDocZip& documento : retorno.Documentos) FItensDFe.push_back(LeItemDFe(std::move(documento)));
    retorno.Documentos.clear();
    log.Value("Resultado", std::to_string(FItensDFe.size()) + " registro(s) encontrado(s)");
    // The registration methods receive the index and fetch the item from FItensDFe themselves, so
    // the vector must not change during this loop.
    for (int i = 0; i < static_cast<int>(FItensDFe.size()); ++i) {
      const TItemDFe& item = FItensDFe[static_cast<std::size_t>(i)];
      log.Line("-Registro nº " + std::to_string(i + 1) + ";");
      log.Value("Schema", SchemaDFeToStr(item.Schema));
      log.Executa("Registro do item");
      switch (item.Schema) {
        case schresNFe:
          DFeDistribuicaoRegistraResumoNFe(i);
          break;
        case schprocNFe:
          DFeDistribuicaoRegistraProcessoNFe(i);
          break;
        case schresEvento:
          DFeDistribuicaoRegistraResumoEventoNFe(i);
          break;
        case schprocEventoNFe:
          DFeDistribuicaoRegistraProcessoEventoNFe(i);
          break;
        default:
          break;
      }
      log.Step("Grava", "Log XML");
      // Items without XML get no log file.
      if (!Blank(item.Xml)) GravaLogItemDFe(i);
    }

    log.Verifica("Consulta necessária");
    const std::int64_t ultimoNumero = NSUNumero(ultimo, 0);
    // Example: a query from 100 that answers ultimo 150 and maximo 200 passes all three checks,
    // and the next query starts at 150; an answer with ultimo 200 stops here.
    if (ultimoNumero >= NSUNumero(maximo, 1)) break;
    // The service counts an answer that brings nothing new as misuse: a page whose NSU
    // does not move, or queries beyond the configured bound, end the loop.
    if (ultimoNumero <= NSUNumero(nsu, 0)) {
      log.Line("-NSU retornado não avançou (" + ultimo + "); consultas encerradas;");
      break;
    }
    // With maximoConsultas 3, the third query is the last one.
    if (maximoConsultas > 0 && consultas >= maximoConsultas) {
      log.Line("-Consultas encerradas no máximo configurado (" + std::to_string(maximoConsultas) + ");");
      break;
    }
    nsu = ultimo;
  }
  log.Verifica("Máximo de consultas");
  // Example: with MAX_CONSULTAS 10, a run that ends after 3 queries returns true (3 < 9), while
  // one that ends after 9 returns false; with 0 or 1 the result is always false.
  if (consultas < maximoConsultas - 1) {
    log.Result("Sim");
    return true;
  }
  log.Line("-Número máximo de consultas atingido;");
  return false;
}
