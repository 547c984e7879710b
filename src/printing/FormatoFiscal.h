#pragma once

#include <string>

// The invoice's XML values as the printouts show them (Brazilian conventions).

// The most decimals FormataDecimal writes (the layout's unit values have ten).
inline constexpr int kCasasMaximas = 10;
// "1234.5" → "1.234,50" with casas decimals (rounded; taken within 0..kCasasMaximas);
// empty or not a number → zero. Every finite double is written whole, digit by digit;
// std::range_error should the conversion ever fail, never a partial text.
std::string FormataDecimal(const std::string& valor, int casas = 2);
// A CNPJ (14 digits) as 00.000.000/0000-00, a CPF (11) as 000.000.000-00; any other
// text as it stands.
std::string FormataDocumento(const std::string& digitos);
// 74000000 → 74000-000; other text as it stands.
std::string FormataCEP(const std::string& cep);
// The 44 digits in groups of four, a space between them.
std::string FormataChave(const std::string& chave);
// "2026-11-03T10:15:00-03:00" → "03/11/2026" / "10:15:00" / "03/11/2026 10:15:00"; a
// text that is not such a moment as it stands (the date alone for a bare date).
std::string FormataData(const std::string& momento);
std::string FormataHora(const std::string& momento);
std::string FormataDataHora(const std::string& momento);
// The payment form's name for tPag ("01" → "Dinheiro"); unknown codes as "Outros (<code>)".
std::string FormaPagamento(const std::string& tPag);
// The freight mode's text for modFrete ("0" → "0 - Por conta do Remetente").
std::string ModalidadeFrete(const std::string& modFrete);
// The address in one line: street, number, complement.
std::string LinhaEndereco(const std::string& logradouro, const std::string& numero, const std::string& complemento);
