// The shape the execution operations of the other kinds share, on a real schedule: the
// row's lines in each operation's wording, the stamp on success, and the attempt rule of
// each kind for an unhandled command.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "schedule/TarefaSessao.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

// The shape, reached as the operations of the later kinds reach it.
class TarefaComForma : public TDataTarefa {
 public:
  using TDataTarefa::TDataTarefa;
  using TDataTarefa::ExecutaAgendamentoComando;
};

class ExecucaoComandoTest : public TarefaSessaoTest {
 protected:
  void SetUp() override {
    TarefaSessaoTest::SetUp();
    // Each test starts with Equipamento(1, true) on the session fixture.
    Equipamento(1, true);
  }

  // A pending row of the kind, loaded into FTarefa.
  void Linha(TTipoTarefa tipo, TComando comando) {
    // The row is written through the database, then its kind, id, command and moment are copied
    // into FTarefa by hand. That way the shape and the queries in Tentativas and Executado work on
    // the same row. A failed ASSERT here leaves only Linha, not the test.
    TDataTarefa tarefas(nullptr, &Session);
    int id = 0;
    ASSERT_TRUE(tarefas.RegistraAgendamento(id, 1, tipo, tagUnico, comando, Agora, 0));
    FTarefa.SetTpTarefa(tipo);
    FTarefa.Agendamento().SetId(id);
    FTarefa.Agendamento().SetComando(comando);
    FTarefa.Agendamento().SetAgendamento(Agora);
  }
  // Mark comes before each call, and the assertions read LogLines from the operation's entry line
  // onward.
  bool Executa(TTipoTarefa tipo, const TChamadaComando& chamada) {
    Mark();
    return FTarefas.ExecutaAgendamentoComando(FTarefa, *FormaExecucao(tipo), chamada);
  }
  // Only the first column of the first row is read; at throws when the query returns nothing.
  std::string Coluna(const std::string& select) const { return Db.Query(select).at(0).at(0); }
  // Execution rows are counted per schedule id, one for each attempt the shape recorded.
  std::string Tentativas() const {
    return Coluna("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO_EXECUCAO WHERE ID_AGENDAMENTO = " +
                  std::to_string(FTarefa.Agendamento().Id()));
  }
  std::string Executado() const {
    // TRIM drops the blank padding the shorter literal may get in the common CHAR type of IIF.
    return Coluna("SELECT TRIM(IIF(EXECUCAO IS NULL, 'pendente', 'executado')) FROM TAREFA_AGENDAMENTO WHERE "
                  "ID_AGENDAMENTO = " + std::to_string(FTarefa.Agendamento().Id()));
  }

  TTarefa FTarefa;
  // It is built on the fixture's Session, so its writes reach the database the queries read.
  TarefaComForma FTarefas{nullptr, &Session};
};

TEST_F(ExecucaoComandoTest, ASucceededCommandStampsTheRowInTheOperationsOwnWording) {
  Linha(ttaArquivo, cmdArquivoVerificar);
  // Returning true marks the command as handled and succeeded. The lines then carry the ttaArquivo
  // operation's name, and "-Tentativa: 1" follows from a row with no earlier attempts.
  EXPECT_TRUE(Executa(ttaArquivo, [](const TAgendamento&, const LogScope&) { return std::optional<bool>(true); }));
  const std::string id = std::to_string(FTarefa.Agendamento().Id());
  const std::vector<std::string> esperadas = {
      "DataTarefa.ExecutaAgendamentoArquivo:",
      "-Identificador do agendamento = " + id + ";",
      "-Agendada para = 15/05/2024 10:05;",
      "-Executa: Comando definido;",
      "-Comando =cmdArquivoVerificar;",
      "-Verifica: Conclusão;",
      "-Registra: Execução;",
      "DataTarefa.ExecutaAgendamentoArquivo = Sim;",
      "-Tentativa: 1;",
      "DataTarefa.ExecutaAgendamentoArquivo;",
  };
  EXPECT_EQ(LogLines(), esperadas);
  EXPECT_EQ(Executado(), "executado");
  EXPECT_EQ(Tentativas(), "1");
}

TEST_F(ExecucaoComandoTest, AnUnhandledCommandCountsAsAnAttemptOnlyWhereTheKindSaysSo) {
  struct Caso {
    TTipoTarefa Tipo;
    const char* Linhas[2];  // the step line and the command line
    const char* Tentativas;
  };
  // The kinds differ in the casing and spacing of their step and command lines, and only
  // ttaRegistro counts an unhandled command as an attempt.
  const Caso casos[] = {
      {ttaRegistro, {"-Executa: comando definido;", "-Comando = cmdNenhum;"}, "1"},
      {ttaNotificacao, {"-Executa: Comando definido;", "-Comando = cmdNenhum;"}, "0"},
      {ttaDFe, {"-Executa: comando definido;", "-Comando =cmdNenhum;"}, "0"},
      {ttaInventarioAnual, {"-Executa comando definido;", "-Comando =cmdNenhum;"}, "0"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(TipoTarefaToStr(caso.Tipo));
    Linha(caso.Tipo, cmdNenhum);
    // An empty optional stands for a command the callback did not handle, so the row stays
    // pending.
    EXPECT_FALSE(Executa(caso.Tipo, [](const TAgendamento&, const LogScope&) { return std::optional<bool>(); }));
    const std::vector<std::string> linhas = LogLines();
    // Indexes 3 to 5 follow the entry, identifier and scheduled-for lines; an ASSERT failure here
    // skips the later kinds.
    ASSERT_GE(linhas.size(), 6u);
    EXPECT_EQ(linhas[3], caso.Linhas[0]);
    EXPECT_EQ(linhas[4], caso.Linhas[1]);
    EXPECT_EQ(linhas[5], "-Comando não configurado. Tarefa não executada;");
    EXPECT_EQ(Tentativas(), caso.Tentativas);
    EXPECT_EQ(Executado(), "pendente");
  }
}

TEST_F(ExecucaoComandoTest, AFailedOrRaisingCommandLeavesTheRowPendingWithOneAttemptAndItsErrorLast) {
  Linha(ttaApiWhatsapp, cmdApiWhatsappEnviarMensagem);
  EXPECT_FALSE(Executa(ttaApiWhatsapp, [](const TAgendamento&, const LogScope&) { return std::optional<bool>(false); }));
  EXPECT_EQ(Tentativas(), "1");

  // Setting the count to 1 matches the attempt just recorded, so the raising call logs attempt 2.
  FTarefa.Agendamento().SetTentativas(1);  // as the row is loaded again
  EXPECT_FALSE(Executa(ttaApiWhatsapp, [](const TAgendamento&, const LogScope&) -> std::optional<bool> {
    throw std::runtime_error("gateway fora do ar");
  }));
  const std::vector<std::string> linhas = LogLines();
  ASSERT_GE(linhas.size(), 3u);
  // The exception's message is logged right after the attempt line and just before the exit line.
  EXPECT_EQ(linhas[linhas.size() - 3], "-Tentativa: 2;");
  EXPECT_EQ(linhas[linhas.size() - 2], "-Erro = gateway fora do ar;");
  EXPECT_EQ(Tentativas(), "2");
  EXPECT_EQ(Executado(), "pendente");
}

}  // namespace
