#pragma once

#include <string>

#include "printing/DocumentoFiscal.h"

// The numeric fields of an invoice against the decimal types of the NFe layout 4.00
// (tiposBasico_v4.00.xsd), so that no printout shows a number the invoice cannot hold.

// A decimal type as its range: at most Inteiros digits before the point (leading zeros
// aside) and at most Decimais after it.
struct TTipoDecimal {
  int Inteiros;
  int Decimais;
};
inline constexpr TTipoDecimal kDec_1302{13, 2};     // amounts: vNF, vProd, vPag...
inline constexpr TTipoDecimal kDec_1104v{11, 4};    // quantity: qCom
inline constexpr TTipoDecimal kDec_1110v{11, 10};   // unit value: vUnCom
inline constexpr TTipoDecimal kDec_0302a04{3, 4};   // rates: pICMS, pIPI
inline constexpr TTipoDecimal kDec_1203{12, 3};     // weights: pesoL, pesoB
inline constexpr TTipoDecimal kVolumes{15, 0};      // qVol: up to 15 digits

// True for digits, optionally followed by a point and digits, within the type's range:
// no sign, exponent, space, comma, "NaN" or "inf".
bool CabeNoTipo(const std::string& valor, TTipoDecimal tipo);

// False with erro "Valor fora do leiaute em <campo>: <valor>" (the item, payment or
// instalment counted from 1 in brackets; a value longer than 32 bytes cut with "…") for
// the first numeric field the printouts show whose value is outside its type. A field
// the XML leaves out (empty) is within.
bool ConfereValoresFiscais(const TDocumentoFiscal& documento, std::string& erro);
