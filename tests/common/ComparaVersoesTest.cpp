#include "common/ComparaVersoes.h"

#include <gtest/gtest.h>

namespace {

TEST(ComparaVersoes, DottedVersionsCompareFieldByFieldAndOthersByTheirDigits) {
  struct Caso {
    const char* A;
    const char* B;
    int Esperado;
  };
  const Caso casos[] = {
      {"1.10.0.5", "1.9.0.15", 1},     // by digits alone 11005 < 19015: the wrong answer
      {"1.0.0.1", "1.0.0.1", 0},
      {"1.0", "1.0.0.0", 0},            // missing fields are 0
      {"2.0.0.0", "10.0.0.0", -1},
      {"1001", "1.0.0.2", -1},          // one side digits only: both by their digits
      {"", "0", 0},                     // no version counts as 0
      {"", "1.0.0.1", -1},
      {"99999999999999999999", "18446744073709551615", 1},  // past 64 bits, still by value
      {"007", "7", 0},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(ComparaVersoes(caso.A, caso.B), caso.Esperado) << caso.A << " vs " << caso.B;
    EXPECT_EQ(ComparaVersoes(caso.B, caso.A), -caso.Esperado) << caso.B << " vs " << caso.A;
  }
}

}  // namespace
