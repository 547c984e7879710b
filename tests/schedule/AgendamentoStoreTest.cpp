/*
 * Checks TDataAgendamento's schedule storage against a fresh database. RegistraAgendamento first
 * checks the date, resolves the computer and reads the execution moment. It then finds or creates
 * the TAREFA row for the task kind, checks for a duplicate, and writes the TAREFA_AGENDAMENTO row,
 * logging each step and returning the new identifier through its first argument. ExisteAgendamento
 * only asks whether a matching row exists, and AdicionarTentativaExecucao adds one execution row
 * per call. On database errors the first two return false with an "-Erro" line, while the third
 * throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "schedule/TarefaSessao.h"
#include "schedule/UnitTarefa.Agendamento.Data.h"
#include "session/db/EDatabaseError.h"

namespace {

using Strings = std::vector<std::string>;

// Adds read-backs of a schedule row and of row counts, a way to open the connection early, and the
// object under test built on the fixture's session.
class AgendamentoStoreTest : public TarefaSessaoTest {
 protected:
  // The schedule row as the database holds it, NULL shown as "null".
  Strings Linha(int id) const {
    const Rows rows = Db.Query(
        "SELECT ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, COALESCE('[' || DESCRICAO || ']', 'null'), AGENDAMENTO, "
        "COALESCE(CAST(EXECUCAO AS VARCHAR(30)), 'null') FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " +
        std::to_string(id));
    // The columns are computer, task id, schedule type, command, bracketed description, moment,
    // and execution or "null".
    return rows.empty() ? Strings{} : rows.front();
  }
  // The argument is pasted after FROM, so a WHERE clause can ride along, as in Conta("TAREFA WHERE
  // TIPO = 'ttaDFe'").
  std::string Conta(const std::string& from) const { return Db.Value("SELECT COUNT(*) FROM " + from); }
  // Opens the connection now, so its set-up lines stay out of the lines a test reads.
  void Conecta() { Session.ConDADOS.Execute("SELECT 1 FROM RDB$DATABASE"); }

  TDataAgendamento Tarefa{nullptr, &Session};
};

TEST_F(AgendamentoStoreTest, WritesThePendingRowAndCreatesTheTaskRowOnFirstUseOnly) {
  // Computer 2 is not a server; a positive computer id is stored as given.
  Equipamento(2, false);
  int id = 0;
  ASSERT_TRUE(Tarefa.RegistraAgendamento(id, 2, ttaBackup, tagUnico, cmdBackupExecutar,
                                         EncodeDateTime(2024, 5, 17, 22, 0, 0, 0), 0));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Db.Query("SELECT ID_TAREFA, TIPO, NOME FROM TAREFA"), (Rows{{"1", "ttaBackup", "Backup de segurança"}}));
  // No execution moment was given (0), so EXECUCAO stays NULL, and the backup command writes an
  // empty description.
  EXPECT_EQ(Linha(id), (Strings{"2", "1", "tagUnico", "cmdBackupExecutar", "[]", "2024-05-17 22:00:00.0000", "null"}));

  int segundo = 0;
  ASSERT_TRUE(Tarefa.RegistraAgendamento(segundo, 2, ttaBackup, tagUnico, cmdBackupExecutar,
                                         EncodeDateTime(2024, 5, 17, 22, 0, 0, 0), 0));
  EXPECT_EQ(segundo, 2) << "a command other than the WhatsApp check is never checked for duplicates";
  EXPECT_EQ(Conta("TAREFA"), "1");

  int arquivo = 0;
  ASSERT_TRUE(Tarefa.RegistraAgendamento(arquivo, 2, ttaArquivo, tagDiario, cmdArquivoVerificar,
                                         EncodeDateTime(2024, 5, 17, 6, 30, 15, 250), 0));
  // The second task kind gets the next TAREFA row, id 2. The third schedule row points to it and
  // carries its command's description.
  EXPECT_EQ(Db.Value("SELECT NOME FROM TAREFA WHERE TIPO = 'ttaArquivo'"), "Arquivo(s) do sistema");
  EXPECT_EQ(Linha(arquivo),
            (Strings{"2", "2", "tagDiario", "cmdArquivoVerificar", "[Arquivo: Verificar]", "2024-05-17 06:30:15.2500",
                     "null"}));
}

// The 3 ms are stored as ".0030". A set execution moment is what the view reports as "Executada".
TEST_F(AgendamentoStoreTest, APositiveExecutionMomentWritesTheRowAsExecuted) {
  int id = 0;
  ASSERT_TRUE(Tarefa.RegistraAgendamento(id, 2, ttaBackup, tagUnico, cmdBackupEnviarEmail,
                                         EncodeDateTime(2024, 5, 15, 9, 0, 0, 0),
                                         EncodeDateTime(2024, 5, 15, 9, 1, 2, 3)));
  EXPECT_EQ(Linha(id).back(), "2024-05-15 09:01:02.0030");
  EXPECT_EQ(Db.Value("SELECT SITUACAO FROM VIEW_GRID_AGENDAMENTO WHERE ID_AGENDAMENTO = " + std::to_string(id)),
            "Executada");
}

TEST_F(AgendamentoStoreTest, AComputerOfZeroOrLessIsTheServerWithTheHighestIdentifier) {
  // With servers 3 and 8 and non-server 9, both 0 and -1 pick 8, the highest server id. An
  // explicit 9 is kept even though it is not a server.
  Equipamento(3, true);
  Equipamento(8, true);
  Equipamento(9, false);
  for (int equipamento : {0, -1, 9}) {
    int id = 0;
    ASSERT_TRUE(Tarefa.RegistraAgendamento(id, equipamento, ttaBackup, tagUnico, cmdBackupExecutar,
                                           EncodeDateTime(2024, 5, 17, 22, 0, 0, 0), 0));
    EXPECT_EQ(Linha(id).front(), equipamento == 9 ? "9" : "8") << equipamento;
  }
}

// The command's default time of day (HHMM) applies when no moment is given; a time
// already past, and "0", mean now. Each case uses its own command, so its own parameter.
TEST_F(AgendamentoStoreTest, WithoutAMomentTheCommandsDefaultTimeOfDayOrNowIsUsed) {
  struct Caso {
    TComando Comando;
    const char* Valor;  // null: the parameter does not exist
    TDateTime Agora;
    std::string Esperado;
  };
  const TDateTime dia = EncodeDate(2024, 5, 15);
  // A case with no parameter, at 10:05:07.008, gives now. "2300" at 22:10 gives 23:00 today, but
  // at 23:30 that time is past, so it gives now. "8" and "08x5" both give 08:00, "0745" gives
  // 07:45, and "abcd" gives 07:00, the current moment.
  const std::vector<Caso> casos = {
      {cmdBackupExecutar, nullptr, dia + EncodeTime(10, 5, 7, 8), "2024-05-15 10:05:07.0080"},
      {cmdBackupEnviarEmail, "2300", dia + EncodeTime(22, 10, 0, 0), "2024-05-15 23:00:00.0000"},
      {cmdBackupEnviarNuvem, "2300", dia + EncodeTime(23, 30, 0, 0), "2024-05-15 23:30:00.0000"},
      {cmdBackupGerarCopia, "8", dia + EncodeTime(7, 0, 0, 0), "2024-05-15 08:00:00.0000"},
      {cmdArquivoVerificar, "08x5", dia + EncodeTime(7, 0, 0, 0), "2024-05-15 08:00:00.0000"},
      {cmdArquivoBaixar, "0745", dia + EncodeTime(7, 0, 0, 0), "2024-05-15 07:45:00.0000"},
      {cmdArquivoInstalar, "abcd", dia + EncodeTime(7, 0, 0, 0), "2024-05-15 07:00:00.0000"},
  };
  // Each parameter is named after the command's numeric value. Commands with no value get no row.
  for (const Caso& c : casos)
    if (c.Valor)
      Db.Run("INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (-1, "
             "'TarefaAgendamentoHoraComando" + std::to_string(static_cast<int>(c.Comando)) + "', '" + c.Valor + "', '');");

  for (const Caso& c : casos) {
    // Agora feeds the fixture's clock, so "now" inside the call is this case's moment.
    Agora = c.Agora;
    Mark();
    int id = 0;
    // A zero moment makes the call look up the command's default time.
    ASSERT_TRUE(Tarefa.RegistraAgendamento(id, 2, ttaBackup, tagUnico, c.Comando, 0, 0));
    EXPECT_EQ(Linha(id)[5], c.Esperado) << ComandoToStr(c.Comando);
    // The log reports the value read, or "0" where no parameter existed.
    const std::string linha = "-TarefaAgendamentoHoraComando" + std::to_string(static_cast<int>(c.Comando)) + " = " +
                              (c.Valor ? c.Valor : "0") + ";";
    const Strings linhas = LogLines();
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), linha), linhas.end()) << linha;
  }
  EXPECT_EQ(Db.Value("SELECT VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = 'TarefaAgendamentoHoraComando4'"), "0")
      << "a missing default is stored with its default value";
}

TEST_F(AgendamentoStoreTest, TheWhatsAppNumberCheckIsWrittenOncePerComputerAndMoment) {
  const TDateTime momento = EncodeDateTime(2024, 5, 15, 11, 0, 0, 0);
  int primeiro = 0, segundo = -5, outroMomento = 0;
  ASSERT_TRUE(Tarefa.RegistraAgendamento(primeiro, 2, ttaApiWhatsapp, tagUnico, cmdApiWhatsappChecarNumero, momento, 0));
  Mark();
  // Mark sits here so that only the duplicate call's lines are searched.
  ASSERT_TRUE(Tarefa.RegistraAgendamento(segundo, 2, ttaApiWhatsapp, tagUnico, cmdApiWhatsappChecarNumero, momento, 0));
  EXPECT_EQ(segundo, -5) << "nothing written, the identifier comes back as it went in";
  EXPECT_EQ(Conta("TAREFA_AGENDAMENTO"), "1");
  const Strings linhas = LogLines();
  EXPECT_NE(std::find(linhas.begin(), linhas.end(), "-Agendamento já existente;"), linhas.end());

  ASSERT_TRUE(Tarefa.RegistraAgendamento(outroMomento, 2, ttaApiWhatsapp, tagUnico, cmdApiWhatsappChecarNumero,
                                         momento + 1.0 / 24, 0));
  EXPECT_EQ(outroMomento, 2);
}

TEST_F(AgendamentoStoreTest, LogsEveryStepOfARegistration) {
  Equipamento(4, true);
  Conecta();
  Mark();
  int id = 0;
  // Computer 0 goes through the server lookup and resolves to 4. The execution moment adds the
  // "-Execução =" line, and moments are logged as day/month/year "às" hour:minute.
  ASSERT_TRUE(Tarefa.RegistraAgendamento(id, 0, ttaBackup, tagMensal, cmdBackupExecutar,
                                         EncodeDateTime(2024, 5, 20, 8, 0, 0, 0), EncodeDateTime(2024, 5, 20, 8, 3, 0, 0)));
  EXPECT_EQ(LogLines(), (Strings{
                            "DataTarefa.RegistraAgendamento:",
                            "-FIdAgendamento = 0;",
                            "-FIdEquipamento = 0;",
                            "-FTipoTarefa = ttaBackup;",
                            "-FTipoAgendamento = tagMensal;",
                            "-FComando = cmdBackupExecutar;",
                            "-FAgendamento = 20/05/2024 às 08:00;",
                            "-FExecucao = 20/05/2024 às 08:03;",
                            "-Verifica: Data do agendamento;",
                            "-Agendado = 20/05/2024;",
                            "-Verifica: Equipamento;",
                            "-Verifica: Execução;",
                            "-Execução = 20/05/2024;",
                            "-Verifica: Tipo de tarefa;",
                            "-Registrar tipo de tarefa;",
                            "-Identificador da tarefa = 1;",
                            "-Tarefa registrada com sucesso;",
                            "-Verifica: Duplicidade de agendamento;",
                            "-Executa: Registro do agendamento;",
                            "DataTarefa.RegistraAgendamento = Sim;",
                            "DataTarefa.RegistraAgendamento;",
                        }));

  Mark();
  // A second registration with explicit computer 4 and no execution, while the task row already
  // exists.
  ASSERT_TRUE(Tarefa.RegistraAgendamento(id, 4, ttaBackup, tagMensal, cmdBackupExecutar,
                                         EncodeDateTime(2024, 5, 21, 8, 0, 0, 0), 0));
  const Strings linhas = LogLines();
  ASSERT_GE(linhas.size(), 15u);
  // Entries 0-7 are the entry line and the arguments, and 8-10 are the date and computer checks.
  // With no execution there is no "-Execução =" line after entry 11, and the existing task row
  // yields its identifier without the "-Registrar" lines.
  EXPECT_EQ(Strings(linhas.begin() + 11, linhas.begin() + 15),
            (Strings{"-Verifica: Execução;", "-Verifica: Tipo de tarefa;", "-Identificador da tarefa = 1;",
                     "-Verifica: Duplicidade de agendamento;"}));
}

TEST_F(AgendamentoStoreTest, ExistsForAnyRowOfTheComputerKindAndCommandWhateverItsDayOrState) {
  Equipamento(2, true);
  Equipamento(3, false);
  int id = 0;
  // The stored row is from 2023 and already executed, which shows that its day and state do not
  // matter.
  ASSERT_TRUE(Tarefa.RegistraAgendamento(id, 2, ttaBackup, tagMensal, cmdBackupExecutar,
                                         EncodeDateTime(2023, 1, 10, 8, 0, 0, 0), EncodeDateTime(2023, 1, 10, 8, 5, 0, 0)));
  struct Caso {
    int Equipamento;
    TTipoTarefa Tipo;
    TTipoAgendamento TpAgendamento;
    TComando Comando;
    bool Existe;
  };
  // Computer 0 resolves to server 2 and matches. Any difference in computer, schedule type or
  // command does not match.
  for (const Caso& c : {Caso{2, ttaBackup, tagMensal, cmdBackupExecutar, true},
                        Caso{0, ttaBackup, tagMensal, cmdBackupExecutar, true},
                        Caso{3, ttaBackup, tagMensal, cmdBackupExecutar, false},
                        Caso{2, ttaBackup, tagUnico, cmdBackupExecutar, false},
                        Caso{2, ttaBackup, tagMensal, cmdBackupEnviarEmail, false}}) {
    Mark();
    EXPECT_EQ(Tarefa.ExisteAgendamento(c.Equipamento, c.Tipo, c.TpAgendamento, c.Comando), c.Existe)
        << c.Equipamento << " " << TipoAgendamentoToStr(c.TpAgendamento) << " " << ComandoToStr(c.Comando);
    const Strings linhas = LogLines();
    ASSERT_GE(linhas.size(), 2u);
    // The result line is second to last, just before the closing line.
    EXPECT_EQ(linhas[linhas.size() - 2], c.Existe ? "DataTarefa.ExisteAgendamento = Sim;"
                                                  : "DataTarefa.ExisteAgendamento = Não;");
  }

  Mark();
  EXPECT_FALSE(Tarefa.ExisteAgendamento(2, ttaDFe, tagMensal, cmdBackupExecutar));
  EXPECT_EQ(LogLines(), (Strings{"DataTarefa.ExisteAgendamento:", "-FIdEquipamento = 2;", "-FTipoTarefa = ttaDFe;",
                                 "-FTipoAgendamento = tagMensal;", "-FComando = cmdBackupExecutar;",
                                 "-Verifica: Equipamento;", "-Verifica: Tipo de tarefa;",
                                 "DataTarefa.ExisteAgendamento;"}))
      << "a task kind without its row exists nowhere, and there is no result line";
  EXPECT_EQ(Conta("TAREFA WHERE TIPO = 'ttaDFe'"), "0") << "asking never creates the task row";
}

TEST_F(AgendamentoStoreTest, EveryAttemptAddsOneRowThatTheViewCounts) {
  int id = 0;
  ASSERT_TRUE(Tarefa.RegistraAgendamento(id, 2, ttaBackup, tagUnico, cmdBackupExecutar, Agora, 0));
  TTarefa tarefa;
  tarefa.Agendamento().SetId(id);
  tarefa.Agendamento().SetTentativas(2);

  Mark();
  // Each call logs Tentativas plus one (3 here) and leaves the in-memory count at 2. Both rows
  // carry FINALIZADA 0.
  Tarefa.AdicionarTentativaExecucao(tarefa);
  Tarefa.AdicionarTentativaExecucao(tarefa);
  EXPECT_EQ(LogLines(), (Strings{"-Tentativa: 3;", "-Tentativa: 3;"}));
  EXPECT_EQ(tarefa.Agendamento().Tentativas(), 2);
  EXPECT_EQ(Db.Query("SELECT ID_AGENDAMENTO, FINALIZADA FROM TAREFA_AGENDAMENTO_EXECUCAO"),
            (Rows{{std::to_string(id), "0"}, {std::to_string(id), "0"}}));
  // With the clock fixed, both rows share one DATAHORA, so the view's latest attempt equals the
  // maximum. Two unfinished attempts read as "Com falha".
  EXPECT_EQ(Db.Query("SELECT v.TENTATIVAS, IIF(v.TENTATIVA = (SELECT MAX(DATAHORA) FROM TAREFA_AGENDAMENTO_EXECUCAO), "
                     "'ultima', 'outra'), v.SITUACAO FROM VIEW_GRID_AGENDAMENTO v WHERE v.ID_AGENDAMENTO = " +
                     std::to_string(id)),
            (Rows{{"2", "ultima", "Com falha"}}));
}

TEST_F(AgendamentoStoreTest, DatabaseErrorsTurnResultsFalseExceptForTheAttemptWhichRaises) {
  // The config now names a file that does not exist. No statement has run yet, so the session's
  // first connection fails.
  UsaBanco(Program.Root() + "nao-existe/DADOS.FDB");
  int id = 0;
  Mark();
  EXPECT_FALSE(Tarefa.RegistraAgendamento(id, 2, ttaBackup, tagUnico, cmdBackupExecutar, Agora, 0));
  Strings linhas = LogLines();
  ASSERT_GE(linhas.size(), 2u);
  // A failed call ends its log with the "-Erro = " line and then the closing line, with no result
  // line between them.
  EXPECT_EQ(linhas.back(), "DataTarefa.RegistraAgendamento;");
  EXPECT_EQ(linhas[linhas.size() - 2].rfind("-Erro = ", 0), 0u) << linhas[linhas.size() - 2];

  Mark();
  EXPECT_FALSE(Tarefa.ExisteAgendamento(2, ttaBackup, tagUnico, cmdBackupExecutar));
  linhas = LogLines();
  EXPECT_EQ(linhas[linhas.size() - 2].rfind("-Erro = ", 0), 0u) << linhas[linhas.size() - 2];

  TTarefa tarefa;
  // Unlike the two calls above, the attempt writer lets the EDatabaseError reach the caller.
  EXPECT_THROW(Tarefa.AdicionarTentativaExecucao(tarefa), EDatabaseError);
}

}  // namespace
