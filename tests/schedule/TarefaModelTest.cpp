/*
 * Checks the in-memory models. A TAgendamento starts zeroed and keeps its parameters in an ordered
 * list. Looking a name up returns a copy of the last exact match, or an all-empty TParametro when
 * nothing matches. A TTarefa starts empty and writes a create entry and a destroy entry to the
 * day's log.
 */
#include "schedule/UnitTarefa.Model.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/Clock.h"
#include "runtime/Log.h"
#include "support/ProgramFolder.h"
#include "support/TempFolder.h"

namespace {

// Sets only the name, text and integer; every other field keeps its default.
TParametro Parametro(const std::string& nome, const std::string& texto, int inteiro = 0) {
  TParametro p;
  p.Nome = nome;
  p.vString = texto;
  p.vInteger = inteiro;
  return p;
}

TEST(TarefaModel, ANewScheduleIsEmpty) {
  const TAgendamento agendamento;
  EXPECT_EQ(agendamento.Id(), 0);
  EXPECT_TRUE(agendamento.Parametros().empty());
  EXPECT_EQ(agendamento.Execucao(), 0);
  EXPECT_EQ(agendamento.Agendamento(), 0);
  EXPECT_EQ(agendamento.Tentativas(), 0);
  EXPECT_EQ(agendamento.Comando(), cmdNenhum);
  EXPECT_EQ(agendamento.TpAgendamento(), tagNenhum);
  EXPECT_EQ(agendamento.Situacao(), sitNenhum);
  EXPECT_FALSE(agendamento.Erro());
  EXPECT_EQ(agendamento.ErroMensagem(), "");
}

TEST(TarefaModel, ParametersKeepTheirOrderAndTheLaterOfTwoNamesWins) {
  TAgendamento agendamento;
  agendamento.AdicionaParametro(Parametro("CAMINHO", "/um/"));
  agendamento.AdicionaParametro(Parametro("DADOS", "", 1));
  // Duplicate names are appended rather than replaced, so the list holds three entries.
  agendamento.AdicionaParametro(Parametro("CAMINHO", "/dois/"));

  ASSERT_EQ(agendamento.Parametros().size(), 3u);
  EXPECT_EQ(agendamento.Parametros()[0].vString, "/um/");
  EXPECT_EQ(agendamento.Parametros()[1].Nome, "DADOS");
  // The lookup returns the later "/dois/", while index 0 still holds "/um/".
  EXPECT_EQ(agendamento.ParametroPeloNome("CAMINHO").vString, "/dois/");
  EXPECT_EQ(agendamento.ParametroPeloNome("DADOS").vInteger, 1);
}

TEST(TarefaModel, AnUnknownOrDifferentlyCasedNameGivesTheEmptyParameter) {
  TAgendamento agendamento;
  // Every field is non-zero, so any zero read back must come from the empty parameter, not from
  // the stored one.
  TParametro cheio = Parametro("CAMINHO", "/um/", 7);
  cheio.vFloat = 1.5;
  cheio.vDate = 45000;
  cheio.vTime = 0.25;
  cheio.vDateTime = 45000.25;
  agendamento.AdicionaParametro(cheio);

  // Names must match exactly: a different case, a trailing space or an empty name all miss.
  for (const std::string nome : {"caminho", "CAMINHO ", ""}) {
    const TParametro vazio = agendamento.ParametroPeloNome(nome);
    EXPECT_EQ(vazio.Nome, "") << nome;
    EXPECT_EQ(vazio.vString, "");
    EXPECT_EQ(vazio.vFloat, 0);
    EXPECT_EQ(vazio.vInteger, 0);
    EXPECT_EQ(vazio.vDate, 0);
    EXPECT_EQ(vazio.vTime, 0);
    EXPECT_EQ(vazio.vDateTime, 0);
  }
}

TEST(TarefaModel, ALookedUpParameterIsACopy) {
  TAgendamento agendamento;
  agendamento.AdicionaParametro(Parametro("ARQUIVO", "Quarta"));
  TParametro copia = agendamento.ParametroPeloNome("ARQUIVO");
  copia.vString = "Quinta";
  EXPECT_EQ(agendamento.ParametroPeloNome("ARQUIVO").vString, "Quarta");
}

TEST(TarefaModel, ATaskStartsEmptyAndLogsItsCreationAndDestruction) {
  ProgramFolder program;
  // The fixed clock sets both the log file's day and every line's stamp.
  ScopedClock clock([] { return EncodeDateTime(2024, 5, 15, 10, 5, 0, 0); });
  auto tarefa = std::make_unique<TTarefa>();
  EXPECT_EQ(tarefa->Id(), 0);
  EXPECT_EQ(tarefa->TpTarefa(), ttaNenhum);
  EXPECT_EQ(tarefa->Nome(), "");
  EXPECT_EQ(tarefa->Situacao(), sitNenhum);
  EXPECT_TRUE(tarefa->Agendamento().Parametros().empty());
  // Destroying the task now puts its destroy entry in the log before the log is read.
  tarefa.reset();

  // The stamp is 25 characters long (day/month/year, time with milliseconds, then ": "), the same
  // width LogLines skips.
  const std::string stamp = "15/05/2024 10:05:00.000: ";
  // Entry lines are padded with dashes to 75 characters after the stamp: "TTarefa.Create:" has 15
  // characters, so it gets 60 dashes. Every line ends in CRLF.
  const auto entry = [&](const std::string& text) { return stamp + text + std::string(75 - text.size(), '-') + "\r\n"; };
  EXPECT_EQ(ReadFileText(ArquivoLog(Now())), entry("TTarefa.Create:") + stamp + "TTarefa.Create = OK;\r\n" + stamp +
                                                 "TTarefa.Create;\r\n" + entry("TTarefa.Destroy:") + stamp +
                                                 "TTarefa.Destroy = OK;\r\n" + stamp + "TTarefa.Destroy;\r\n");
}

}  // namespace
