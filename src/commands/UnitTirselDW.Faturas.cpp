/*
 * The two invoice events on EventosRegistro. Both follow the same steps: Parametros, the event's
 * own parameters, Envia, a copy of the output only when Result is true, then VerificaResultado for
 * the final answer. Any exception is logged as an "-Erro" line and gives false.
 */
#include <exception>
#include <string>
#include <vector>

#include "commands/UnitTirselDW.Data.h"
#include "runtime/LogLines.h"


bool TDataTirselDW::ConsultaFaturasEmpresa(std::string& FJsonData) {
  LogScope log(Name(), "ConsultaFaturasEmpresa");
  try {
    log.Value("FJsonData", FJsonData);
    std::string cnpj, registro;
    std::vector<TRdwParam> params = Parametros(log, cnpj, registro);
    params.push_back(TRdwParam::Saida("JsonData", TRdwParam::String));
    TRdwResposta resposta;
    if (!Envia(log, EventosRegistro, "ConsultaFaturasEmpresa", params, cnpj, registro, {}, resposta)) return false;
    log.Verifica("Dados de retorno");
    // FJsonData is assigned only on a true Result, so when Result is false it keeps the caller's
    // value.
    if (Resultado(resposta)) FJsonData = Saida(resposta, "JSONDATA");
    const bool ok = VerificaResultado(log, resposta);
    log.Result(ok ? "Sim" : "Não");
    return ok;
  } catch (const std::exception& e) {
    log.Line(StepLine("Erro", e.what()));
    return false;
  }
}

bool TDataTirselDW::BaixaDocumentoFatura(const std::string& FIdwRegFatura, std::string& FArquivo) {
  LogScope log(Name(), "BaixaDocumentoFatura");
  try {
    log.Value("FIdwRegFatura", FIdwRegFatura);
    std::string cnpj, registro;
    std::vector<TRdwParam> params = Parametros(log, cnpj, registro);
    params.push_back(TRdwParam::DeTextoRetorno("IdwRegFatura", FIdwRegFatura));
    params.push_back(TRdwParam::Saida("Arquivo", TRdwParam::Blob));
    TRdwResposta resposta;
    // The invoice id is passed as an input line too, so Envia logs it next to CNPJ and Registro.
    if (!Envia(log, EventosRegistro, "BaixaDocumentoFatura", params, cnpj, registro,
               {{"IdwRegFatura", FIdwRegFatura}}, resposta))
      return false;
    log.Verifica("Dados de retorno");
    // The whole text of the answer's ARQUIVO replaces FArquivo, and only when Result is true.
    if (Resultado(resposta)) FArquivo = Saida(resposta, "ARQUIVO");
    const bool ok = VerificaResultado(log, resposta);
    log.Result(ok ? "Sim" : "Não");
    return ok;
  } catch (const std::exception& e) {
    log.Line(StepLine("Erro", e.what()));
    return false;
  }
}
