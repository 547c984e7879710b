/*
 * Checks that a closing month read from text gives its reference forms and its first and last
 * days, that unreadable text throws std::invalid_argument, and that the previous month is found
 * across a year boundary.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "commands/MesFechamento.h"

namespace {

TEST(MesFechamentoTest, TheDigitsGiveMonthThenYearAndTheNamesFollowFromThem) {
  struct Case {
    const char* texto;
    const char* referencia;
    const char* mesAno;
    const char* anoMes;
    const char* ultimoDia;
  };
  // The last day follows the calendar: 29/02/2024 because 2024 is a leap year, 28/02/2023 because
  // 2023 is not; in "04-2024-99" the trailing "-99" plays no part.
  for (const Case& c : {Case{"02/2024", "022024", "02/2024", "202402", "29/02/2024"},
                        Case{"022023", "022023", "02/2023", "202302", "28/02/2023"},
                        Case{"12/2023 ", "122023", "12/2023", "202312", "31/12/2023"},
                        Case{"04-2024-99", "042024", "04/2024", "202404", "30/04/2024"}}) {
    SCOPED_TRACE(c.texto);
    const TMesFechamento mes = TMesFechamento::DoTexto(c.texto);
    EXPECT_EQ(mes.Referencia(), c.referencia);
    EXPECT_EQ(mes.MesAno(), c.mesAno);
    EXPECT_EQ(mes.AnoMes(), c.anoMes);
    EXPECT_EQ(FormatData(mes.PrimeiroDia()), std::string("01/") + c.mesAno);
    EXPECT_EQ(FormatData(mes.UltimoDia()), c.ultimoDia);
  }
  for (const char* invalido : {"", "2/2024", "13/2024", "00/2024", "fevereiro"})
    EXPECT_THROW(TMesFechamento::DoTexto(invalido), std::invalid_argument) << invalido;
}

TEST(MesFechamentoTest, ThePreviousMonthOfJanuaryIsDecemberOfThePreviousYear) {
  EXPECT_EQ(TMesFechamento::Anterior(EncodeDateTime(2024, 1, 1, 0, 0, 0, 0)).MesAno(), "12/2023");
  // The last millisecond of 31 March still gives February, so the time of day does not move the
  // result into the next month.
  EXPECT_EQ(TMesFechamento::Anterior(EncodeDateTime(2024, 3, 31, 23, 59, 59, 999)).MesAno(), "02/2024");
}

}  // namespace
