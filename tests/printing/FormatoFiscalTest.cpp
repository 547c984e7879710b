#include <gtest/gtest.h>

#include "printing/Code128C.h"
#include "printing/FormatoFiscal.h"

#include <string>

TEST(FormatoFiscal, ValuesAsThePrintoutsShowThem) {
  struct Caso {
    std::string Obtido, Esperado;
  };
  const Caso casos[] = {
      {FormataDecimal("1234.5"), "1.234,50"},
      {FormataDecimal("1234567.891", 2), "1.234.567,89"},
      {FormataDecimal("999.999", 2), "1.000,00"},
      {FormataDecimal("0.5", 4), "0,5000"},
      {FormataDecimal("-12.3"), "-12,30"},
      {FormataDecimal(""), "0,00"},
      {FormataDecimal("abc"), "0,00"},
      {FormataDocumento("12345678000195"), "12.345.678/0001-95"},
      {FormataDocumento("12345678909"), "123.456.789-09"},
      {FormataDocumento("AB123"), "AB123"},
      {FormataCEP("74043010"), "74043-010"},
      {FormataChave("52261112345678000195550010000012341876543216"),
       "5226 1112 3456 7800 0195 5500 1000 0012 3418 7654 3216"},
      {FormataDataHora("2026-11-03T10:15:42-03:00"), "03/11/2026 10:15:42"},
      {FormataDataHora("2026-12-03"), "03/12/2026"},
      {FormaPagamento("17"), "PIX"},
      {FormaPagamento("77"), "Outros (77)"},
  };
  for (const Caso& caso : casos) EXPECT_EQ(caso.Obtido, caso.Esperado);
}

// std::to_chars wrote past a 64-byte buffer's end for amounts of about 1e62 and up, and
// its failure was not checked: the stack bytes printed were invalid UTF-8.
TEST(FormatoFiscal, AnyFiniteAmountIsWrittenWholeWithItsDigitsOnly) {
  struct Caso {
    const char* Valor;
    int Casas;
    std::string Esperado;
  };
  const Caso casos[] = {
      // The double nearest 1e62, digit by digit.
      {"1e62", 2, "100.000.000.000.000.003.502.199.685.943.161.173.046.080.317.798.311.825.604.870.144,00"},
      {"-1e62", 0, "-100.000.000.000.000.003.502.199.685.943.161.173.046.080.317.798.311.825.604.870.144"},
      {"9999999999999.99", 2, "9.999.999.999.999,99"},
      {"0.00001", 10, "0,0000100000"},
      // Fewer than none or more than ten decimals are taken as none and as ten.
      {"2.6", -3, "3"},
      {"2.6", 400, "2,6000000000"},
  };
  for (const Caso& caso : casos) EXPECT_EQ(FormataDecimal(caso.Valor, caso.Casas), caso.Esperado) << caso.Valor;
  // The largest double: 309 digits in groups of three, then the decimals.
  const std::string maior = FormataDecimal("1.7976931348623157e308", 10);
  EXPECT_EQ(maior.rfind("179.769.313.486.231.570.", 0), 0u) << maior;
  EXPECT_EQ(maior.size(), 309u + 102u + 11u) << maior;
  EXPECT_EQ(maior.find_first_not_of("0123456789.,"), std::string::npos) << maior;
}

TEST(Code128C, OnlyAnEvenRunOfDigitsHasASymbol) {
  EXPECT_TRUE(Code128C("").empty());
  EXPECT_TRUE(Code128C("123").empty());
  EXPECT_TRUE(Code128C("12a4").empty());
  // Start, two pairs, check and stop: 11 modules a character, 13 the stop.
  int modulos = 0;
  for (int run : Code128C("1234")) modulos += run;
  EXPECT_EQ(modulos, 4 * 11 + 13);
}
