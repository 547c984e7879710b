/*
 * Tests phone handling: fixed enumerator ordinals, how FoneNumeroTratado normalises a number by
 * its kind with the given codes, the entries TPesFonesAdd appends, and FoneFuncaoToString's
 * three-digit form.
 */
#include "common/Telefone.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The ordinals are stored and sent, so the enumerators must keep their places.
static_assert(fontipFixo == 0 && fontipWhatsapp == 3 && fontipOutro == 4);
// These are checked at compile time, so reordering the enumerators breaks the build instead of the
// stored values.
static_assert(fonfunWhatsappSuporte == 3 && fonfunWhatsappSuportePedidoVendaLimiteDesconto == 11);

struct FoneCase {
  const char* numero;
  TFoneTipo tipo;
  const char* expected;
};

// For fontipWhatsapp, digits are kept, the codes are prefixed when missing and a 9 right after the
// area code is removed, giving twelve digits: "8765-4321" becomes 55 + 61 + 87654321. When the
// number does not fit that shape, only its digits are kept.
TEST(FoneNumeroTratadoTest, NormalisesWhatsappNumbersToTwelveDigits) {
  const FoneCase cases[] = {
      {"(61) 9 8765-4321", fontipWhatsapp, "556187654321"},
      {"8765-4321", fontipWhatsapp, "556187654321"},
      {"(62) 8765-4321", fontipWhatsapp, "556287654321"},
      {"+55 (62) 9 8765-4321", fontipWhatsapp, "556287654321"},
      {"55 62 8765 4321", fontipWhatsapp, "556287654321"},
      // Already without the 9, or the 9 not where a mobile prefix is: digits only.
      {"(61) 3 8765-4321", fontipWhatsapp, "61387654321"},
      {"+55 (62) 3 8765-4321", fontipWhatsapp, "5562387654321"},
      {"765-4321", fontipWhatsapp, "7654321"},
      {"", fontipWhatsapp, ""},
      // Other kinds keep their digits.
      {"(61) 9 8765-4321", fontipCelular, "61987654321"},
      {"8765-4321", fontipFixo, "87654321"},
      {"0800 123 4567", fontip0800, "08001234567"},
  };
  // Every row passes 55 and 61 as the codes.
  for (const FoneCase& c : cases) EXPECT_EQ(FoneNumeroTratado(c.numero, c.tipo, "55", "61"), c.expected) << c.numero;
}

TEST(FoneNumeroTratadoTest, UsesTheGivenCodes) {
  EXPECT_EQ(FoneNumeroTratado("8765-4321", fontipWhatsapp, "351", "21"), "3512187654321");
  // "11 8765-4321" has ten digits and gets only the one-digit code 1 prefixed, giving 11187654321,
  // so the prefix length follows the argument.
  EXPECT_EQ(FoneNumeroTratado("11 8765-4321", fontipWhatsapp, "1", "61"), "11187654321");
}

TEST(TPesFonesAddTest, AppendsEntryWithOriginalAndTreatedNumber) {
  TPesFones fones;
  // The codes are passed as "61" then "55", the reverse of the order FoneNumeroTratado takes them
  // in.
  TPesFonesAdd(fones, 7, 3, "61", "55", fontipWhatsapp, "Comercial", "(61) 9 8765-4321");
  TPesFonesAdd(fones, 8, 3, "61", "55", fontipFixo, "Casa", "3333-4444");
  ASSERT_EQ(fones.size(), 2u);
  EXPECT_EQ(fones[0].IdPesFone, 7);
  EXPECT_EQ(fones[0].IdPessoa, 3);
  EXPECT_EQ(fones[0].NumeroOrigem, "(61) 9 8765-4321");
  EXPECT_EQ(fones[0].Numero, "556187654321");
  // NumeroMascara is expected to equal the treated number.
  EXPECT_EQ(fones[0].NumeroMascara, "556187654321");
  EXPECT_EQ(fones[0].Descricao, "Comercial");
  EXPECT_EQ(fones[1].Numero, "33334444");
  EXPECT_EQ(fones[1].NumeroOrigem, "3333-4444");
}

TEST(FoneFuncaoToStringTest, IsTheOrdinalInThreeDigits) {
  // The ordinal is zero-padded to three digits: fonfunWhatsappSuporteContador is 4, giving "004".
  EXPECT_EQ(FoneFuncaoToString(fonfunNenhum), "000");
  EXPECT_EQ(FoneFuncaoToString(fonfunWhatsappSuporteContador), "004");
  EXPECT_EQ(FoneFuncaoToString(fonfunWhatsappSuportePedidoVendaLimiteDesconto), "011");
}

}  // namespace
