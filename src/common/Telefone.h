#pragma once

#include <string>
#include <vector>

// Ordinals are stored, so the order of the enumerators is fixed.
enum TFoneTipo { fontipFixo, fontipCelular, fontip0800, fontipWhatsapp, fontipOutro };

enum TFoneFuncao {
  fonfunNenhum,
  fonfunSMS,
  fonfunWhatsapp,
  fonfunWhatsappSuporte,
  fonfunWhatsappSuporteContador,
  fonfunWhatsappSuporteResumoDiarioQtdMinEstoque,
  fonfunWhatsappSuporteResumoDiarioPedidosVenda,
  fonfunWhatsappSuporteMovimentacaoEstoqueDia,
  fonfunWhatsappSuportePermissaoVerificada,
  fonfunWhatsappSuportePermissaoConcedida,
  fonfunWhatsappSuporteOperacaoLimiteDesconto,
  fonfunWhatsappSuportePedidoVendaLimiteDesconto
};

// A telephone of a person as the lookups hand it out.
struct TPesFone {
  int IdPesFone = 0;
  int IdPessoa = 0;
  std::string Numero;         // normalised digits (FoneNumeroTratado)
  std::string NumeroOrigem;   // as stored
  std::string NumeroMascara;  // display form
  std::string Descricao;
};

using TPesFones = std::vector<TPesFone>;

// The digits of numero. For fontipWhatsapp with more than 7 digits they are brought to
// country code + area code + 8-digit subscriber number: 8 digits get the area and the
// country code, 10 digits the country code, 11 digits with a third digit 9 lose that 9
// and get the country code, 13 digits with a fifth digit 9 lose that 9 (checked in this
// order, each on the result of the one before). Other kinds: the digits as they are.
std::string FoneNumeroTratado(const std::string& numero, TFoneTipo tipo, const std::string& codPais,
                              const std::string& codDDD);

// Appends one entry: NumeroOrigem = numero, Numero = FoneNumeroTratado of it, NumeroMascara
// = FoneNumeroMascara of Numero.
void TPesFonesAdd(TPesFones& fones, int idPesFone, int idPessoa, const std::string& codDDD,
                  const std::string& codPais, TFoneTipo tipo, const std::string& descricao,
                  const std::string& numero);

// Display form of a number; no mask is applied yet, so it is the number unchanged.
std::string FoneNumeroMascara(const std::string& numero, TFoneTipo tipo);

// The ordinal as three digits, "000" to "011".
std::string FoneFuncaoToString(TFoneFuncao funcao);
