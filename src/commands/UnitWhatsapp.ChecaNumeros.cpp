/*
 * Works out which numbers to check and asks the current account's provider about them. The numbers
 * are either the caller's comma-separated list or, when that is empty, the ONE database's numbers
 * without a check in the last 30 days.
 */
#include <exception>
#include <set>
#include <stdexcept>
#include <string>

#include "commands/UnitOne.Data.h"
#include "commands/UnitWhatsapp.Data.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

// The check rows name a number by its digits; the numbers themselves are stored as the
// product's programs typed them, so both are compared as digits.
std::string TDataWhatsapp::FonesSemVerificacaoRecente(const LogScope& log) {
  TDataOne one;
  std::set<std::string> recentes;
  if (!one.ConsultaOne("SELECT DISTINCT TELEFONE FROM TELEFONE_VERIFICACAO "
                       "WHERE DATAHORA >= DATEADD(-30 DAY TO CURRENT_TIMESTAMP)",
                       true))
    throw std::runtime_error("Não foi possível ler as verificações de telefone do banco ONE");
  // Reduced to digits, so "(11) 9876-5432" and "1198765432" count as the same recent number.
  for (one.QryOne.First(); !one.QryOne.Eof(); one.QryOne.Next())
    recentes.insert(SomenteDigitos(one.QryOne.FieldByName("TELEFONE").AsString()));
  if (!one.ConsultaOne("SELECT TELEFONE FROM TELEFONE", true))
    throw std::runtime_error("Não foi possível ler os telefones do banco ONE");
  std::set<std::string> vistos;
  std::string fones;
  for (one.QryOne.First(); !one.QryOne.Eof(); one.QryOne.Next()) {
    const std::string numero = SomenteDigitos(one.QryOne.FieldByName("TELEFONE").AsString());
    // Skips numbers with no digits, numbers checked recently, and repeats: a later row whose
    // digits match an earlier one fails the insert and is dropped.
    if (numero.empty() || recentes.count(numero) || !vistos.insert(numero).second) continue;
    // Commas go only between items: "111" and "222" give "111,222", and no rows left gives an
    // empty list.
    fones.append(fones.empty() ? "" : ",").append(numero);
  }
  log.Value("Fones sem verificação recente", fones);
  return fones;
}

bool TDataWhatsapp::ComandoChecaNumeros(const std::string& FFones) {
  LogScope log(Name(), "ComandoChecaNumeros");
  try {
    log.Value("FFones", FFones);
    log.Prepara("Fone(s)");
    const std::string fones = FFones.empty() ? FonesSemVerificacaoRecente(log) : FFones;
    log.Prepara("Parâmetro(s)");
    std::string de = GetDeFone();
    // With the size check off, VerificaFone only normalises the sender and returns true, so its
    // result needs no test.
    VerificaFone(de, true, false, log);
    log.Executa("Envio da requisição");
    if (!ChecaNumerosWhatsapp(GetApi(), de, GetToken(), fones)) return false;
    log.Result("Sim");
    return true;
  } catch (const std::exception& e) {
    log.Error(e.what());
    return false;
  }
}
