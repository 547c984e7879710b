/*
 * Holds the current WhatsApp account. Conta() reads one WHATSAPP_CONFIG row on first use and
 * caches it, the getters read that cache, and SetIdConf picks another row and forces the next
 * getter to read again.
 */
#include "commands/UnitWhatsapp.Data.h"

#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"

TDataWhatsapp::TDataWhatsapp(const TDataModule* owner, TDataSession* session)
    : TDataPadrao("DataWhatsapp", owner, session) {}

// Read at the first getter after construction or SetIdConf; a missing account leaves the
// empty one (0 and empty texts).
const TDataWhatsapp::TConta& TDataWhatsapp::Conta() {
  if (FContaCarregada) return FConta;
  TConnection& dados = Sessao().ConDADOS;
  // Identifier 0 takes the lowest-numbered active row; any other identifier takes that row whether
  // it is active or not.
  const auto consulta =
      FIdConfEscolhida == 0
          ? SelectSQL(dados, "SELECT FIRST 1 * FROM WHATSAPP_CONFIG WHERE ATIVO = 1 ORDER BY ID_CONFIGWHATS;")
          : SelectSQL(dados, " SELECT * FROM WHATSAPP_CONFIG WHERE ID_CONFIGWHATS = :ID_CONFIGWHATS; ",
                      {TValue(FIdConfEscolhida)});
  // Cleared first so that a missing row does not keep the previously loaded account's values.
  FConta = TConta();
  if (!consulta->IsEmpty()) {
    FConta.IdConf = consulta->FieldByName("ID_CONFIGWHATS").AsInteger();
    FConta.IdEmit = consulta->FieldByName("ID_EMITENTE").AsInteger();
    FConta.Api = static_cast<TApi>(consulta->FieldByName("API").AsInteger());
    FConta.Token = consulta->FieldByName("TOKEN").AsString();
    FConta.Fone = consulta->FieldByName("FONE").AsString();
  }
  FContaCarregada = true;
  return FConta;
}

int TDataWhatsapp::GetIdConf() { return Conta().IdConf; }
int TDataWhatsapp::GetIdEmit() { return Conta().IdEmit; }
TApi TDataWhatsapp::GetApi() { return Conta().Api; }
std::string TDataWhatsapp::GetToken() { return Conta().Token; }
std::string TDataWhatsapp::GetDeFone() { return Conta().Fone; }

// SetIdConf(0) returns to the first active account.
void TDataWhatsapp::SetIdConf(int FIdConf) {
  FIdConfEscolhida = FIdConf;
  FContaCarregada = false;
}
