/*
 * The phone-number checks. Both operations collect the numbers in PESSOA_FONES and send them as
 * JSON in JsonData. When the answer's Result is true, they pass its JSONDATA to
 * RegistraFonesRetorno, which sets TIPOF one element at a time. VerificaWhatsappFones keeps only
 * digits in C++ after a DISTINCT on the stored text. OnePostTelefone keeps only digits in SQL and
 * drops numbers shorter than 8 digits. Any exception, including one from a malformed answer, is
 * logged as an "-Erro" line and gives false.
 */
#include <exception>
#include <string>
#include <vector>

#include "commands/FonesJson.h"
#include "commands/UnitTirselDW.Data.h"
#include "common/Telefone.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

namespace {

// Builds a log line from a prefix and a text: Linha("-numero: ", "12") gives "-numero: 12;".
std::string Linha(const std::string& inicio, const std::string& texto) {
  std::string linha = inicio;
  return linha.append(texto).append(";");
}

}  // namespace

bool TDataTirselDW::VerificaWhatsappFones() {
  LogScope log(Name(), "VerificaWhatsappFones");
  try {
    std::string cnpj, registro;
    std::vector<TRdwParam> params = Parametros(log, cnpj, registro);
    log.Prepara("Numeros");
    // DISTINCT works on the stored text, so "1-2" and "12" are both kept and both become "12",
    // which sends the same digits twice.
    const auto fones = SelectSQL(Sessao().ConDADOS, "SELECT DISTINCT NUMERO FROM PESSOA_FONES;");
    std::vector<std::string> numeros;
    for (fones->First(); !fones->Eof(); fones->Next())
      numeros.push_back(SomenteDigitos(fones->FieldByName("NUMERO").AsString()));
    const std::string json = JsonDosNumeros(numeros);
    params.push_back(TRdwParam::DeTextoRetorno("JsonData", json));
    log.Value("JsonData", json);
    TRdwResposta resposta;
    if (!Envia(log, EventosPessoa, "VerificaWhatsappFones", params, cnpj, registro, {}, resposta)) return false;
    log.Verifica("Dados de retorno");
    if (Resultado(resposta)) {
      const std::string retorno = Saida(resposta, "JSONDATA");
      log.Value("FJsonRetorno", retorno);
      log.Registra("Fones de retorno");
      // An exception here skips VerificaResultado and ends in the catch. TIPOF updates already
      // made stay in place.
      RegistraFonesRetorno(log, retorno);
    }
    // Result has already been checked above; this call only logs "-Result = OK;" or the Result
    // text and gives the return value.
    const bool ok = VerificaResultado(log, resposta);
    log.Result(ok ? "Sim" : "Não");
    return ok;
  } catch (const std::exception& e) {
    log.Line(Linha("-Erro: ", e.what()));
    return false;
  }
}

bool TDataTirselDW::OnePostTelefone() {
  LogScope log(Name(), "OnePostTelefone");
  try {
    std::string cnpj, registro;
    std::vector<TRdwParam> params = Parametros(log, cnpj, registro);
    log.Prepara("Numeros");
    const auto fones = SelectSQL(Sessao().ConDADOS,
                                 "SELECT DISTINCT ONLYNUMBER(NUMERO) AS NUMERO, CAST(0 AS SMALLINT) AS WHATSAPP "
                                 "FROM PESSOA_FONES WHERE CHAR_LENGTH(ONLYNUMBER(NUMERO)) >= 8; ");
    const std::string json = JsonDasLinhas(*fones);
    // The client fills it and reads the server's answer from it: sent odINOUT.
    params.push_back(TRdwParam::DeTextoRetorno("JsonData", json));
    log.Value("JsonData", json);
    TRdwResposta resposta;
    if (!Envia(log, EventosOne, "PostTelefone", params, cnpj, registro, {}, resposta)) return false;
    log.Verifica("Dados de retorno");
    // Unlike VerificaWhatsappFones, this method judges Result itself and logs OK only after the
    // rows have been updated.
    bool ok = false;
    if (Resultado(resposta)) {
      log.Line("-FJsonRetorno;");
      const std::string retorno = Saida(resposta, "JSONDATA");
      log.Value("FJsonRetorno", retorno);
      log.Registra("Fones de retorno");
      RegistraFonesRetorno(log, retorno);
      log.Value("Result", "OK");
      ok = true;
    } else {
      log.Value("Result", Saida(resposta, "RESULT"));
    }
    log.Result(ok ? "Sim" : "Não");
    return ok;
  } catch (const std::exception& e) {
    log.Line(Linha("-Erro: ", e.what()));
    return false;
  }
}

// Each element's rows are updated before the next is read: a malformed element raises
// with the earlier updates kept. The number is matched by its digits and bound.
void TDataTirselDW::RegistraFonesRetorno(const LogScope& log, const std::string& FJsonRetorno) {
  const nlohmann::json lista = ListaFonesRetorno(FJsonRetorno);
  TConnection& dados = Sessao().ConDADOS;
  for (const nlohmann::json& elemento : lista) {
    const TFoneRetorno fone = LeFoneRetorno(elemento);
    log.Line(Linha("-numero: ", fone.Numero));
    log.Line(Linha("-whatsapp: ", std::to_string(fone.Whatsapp)));
    // Only a whatsapp value of exactly 1 gives fontipWhatsapp. Any other value, such as 0 or 2,
    // gives fontipOutro.
    const int tipo = fone.Whatsapp == 1 ? fontipWhatsapp : fontipOutro;
    // Both sides are compared as digits, so a stored number with punctuation still matches. Every
    // row with those digits is updated.
    UpdateSQL(dados, "UPDATE PESSOA_FONES SET TIPOF = :TIPOF WHERE ONLYNUMBER(NUMERO) = :NUMERO",
              {tipo, SomenteDigitos(fone.Numero)});
  }
}
