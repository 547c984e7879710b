// The task driver on a demo install tree, run as its own process under faketime: the
// yearly inventory reminder written once a day and handed to its execution operation,
// and the service's tick running another kind's row once the setting asks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ArquivoVersionado.h"
#include "support/OwnLogLines.h"
#include "support/ServiceRun.h"

namespace {

class TarefaDriverTest : public ServiceRun {
 protected:
  void SetUp() override {
    // The first tick registers this computer, the only one, as the server.
    Tick("2025-03-10 08:00:00");
  }

  Rows Lembretes() const {
    return Query(
        "SELECT agd.ID_AGENDAMENTO, agd.TIPO, agd.COMANDO, prm.VDATE, agd.EXECUCAO FROM TAREFA_AGENDAMENTO agd "
        "JOIN TAREFA tar ON tar.ID_TAREFA = agd.ID_TAREFA LEFT JOIN TAREFA_AGENDAMENTO_PARAMETRO prm ON "
        "prm.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND prm.NOME = 'DATA' WHERE tar.TIPO = 'ttaInventarioAnual' "
        "ORDER BY agd.ID_AGENDAMENTO");
  }
  std::string Tentativas(const std::string& id) const {
    return Query("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO_EXECUCAO WHERE ID_AGENDAMENTO = " + id).at(0).at(0);
  }
};

// The own lines of the first run of an operation, from its entry line to its exit line.
std::vector<std::string> Operacao(const std::string& log, const std::string& nome) {
  const std::size_t entrada = log.find(nome + ":");
  if (entrada == std::string::npos) return {};
  const std::size_t linha = log.rfind("\r\n", entrada);
  std::vector<std::string> linhas =
      OwnLogLines(log, linha == std::string::npos ? 0 : linha + 2, [&](const std::string& l) { return l == nome + ":"; });
  for (std::size_t i = 0; i < linhas.size(); ++i)
    if (linhas[i] == nome + ";") linhas.resize(i + 1);
  return linhas;
}

TEST_F(TarefaDriverTest, TheInventoryReminderIsWrittenOnceADayUntilOneOfTheYearIsExecuted) {
  const ProcessResult primeira = RunTarefa("2025-03-10 09:00:00", "-VERIFICA=InventarioAnual");
  EXPECT_EQ(primeira.ExitCode, 0) << primeira.StdOut << primeira.StdErrTail;
  Rows lembretes = Lembretes();
  ASSERT_EQ(lembretes.size(), 1u);
  EXPECT_EQ(lembretes[0][1], "tagAnual");
  EXPECT_EQ(lembretes[0][2], "cmdInventarioAnualEnviarAviso");
  EXPECT_EQ(lembretes[0][3].substr(0, 10), "2024-12-31");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM SISTEMA_REGISTRO WHERE REGISTRO = 'VERIFICACAOTAREFAINVENTARIOANUAL20250310'")
                .at(0)
                .at(0),
            "1");

  const ProcessResult segunda = RunTarefa("2025-03-10 15:00:00", "-VERIFICA=InventarioAnual");
  EXPECT_EQ(segunda.ExitCode, 1);
  EXPECT_NE(LogTarefa("20250310").find("-Verificação de tarefa já executada para o dia;"), std::string::npos);
  EXPECT_EQ(Lembretes().size(), 1u);

  // A pending reminder does not count: the next day brings another one.
  EXPECT_EQ(RunTarefa("2025-03-11 09:00:00", "-VERIFICA=InventarioAnual").ExitCode, 0);
  EXPECT_EQ(Lembretes().size(), 2u);

  // An executed one of the year does.
  Execute("UPDATE TAREFA_AGENDAMENTO SET EXECUCAO = '2025-03-11 10:00:00' WHERE ID_AGENDAMENTO = " +
          Lembretes().at(1).at(0) + ";");
  EXPECT_EQ(RunTarefa("2025-03-12 09:00:00", "-VERIFICA=InventarioAnual").ExitCode, 0);
  EXPECT_EQ(Lembretes().size(), 2u);
  EXPECT_NE(LogTarefa("20250312").find("-Agendamento já existente;"), std::string::npos);

  // The inventory recorded for the year stops the verification before anything else.
  Execute("INSERT INTO SISTEMA_REGISTRO (REGISTRO) VALUES ('EXECINVENTARIOANUAL31122024');");
  EXPECT_EQ(RunTarefa("2025-03-13 09:00:00", "-VERIFICA=InventarioAnual").ExitCode, 1);
  EXPECT_NE(LogTarefa("20250313").find("-Comando já executado para o ano;"), std::string::npos);
}

TEST_F(TarefaDriverTest, ExecutingAReminderRunsTheWrittenLinesAndLeavesTheRowPendingWithoutAnAttempt) {
  ASSERT_EQ(RunTarefa("2025-03-10 09:00:00", "-VERIFICA=InventarioAnual").ExitCode, 0);
  const std::string id = Lembretes().at(0).at(0);
  const ProcessResult execucao = RunTarefa("2025-03-10 09:30:00", "-EXECUTA=" + id);
  EXPECT_EQ(execucao.ExitCode, 1) << execucao.StdOut << execucao.StdErrTail;
  EXPECT_NE(execucao.StdOut.find("FALHA cmdInventarioAnualEnviarAviso agendamento " + id), std::string::npos);
  const std::vector<std::string> esperadas = {
      "DataTarefa.ExecutaAgendamentoInventarioAnual:",
      "-Identificador do agendamento = " + id + ";",
      "-Agendada para = 10/03/2025 09:00;",
      "-Executa comando definido;",
      "-Comando =cmdInventarioAnualEnviarAviso;",
      "-Comando não configurado. Tarefa não executada;",
      "DataTarefa.ExecutaAgendamentoInventarioAnual;",
  };
  EXPECT_EQ(Operacao(LogTarefa("20250310"), "DataTarefa.ExecutaAgendamentoInventarioAnual"), esperadas);
  EXPECT_EQ(Tentativas(id), "0");
  EXPECT_EQ(Lembretes().at(0).at(4), "");
}

TEST_F(TarefaDriverTest, WhatCannotRunEndsWithStatusOneAndAWrongCommandLineWithTwo) {
  struct Caso {
    std::string Argumento;
    int Status;
    std::string Saida;
  };
  const std::vector<Caso> casos = {
      {"-EXECUTA=999999", 1, "agendamento 999999 não encontrado"},
      {"-VERIFICA=Backup", 2, "argumento não reconhecido"},
      {"-EXECUTA=abc", 2, "argumento não reconhecido"},
      {"-FOO", 2, "argumento não reconhecido"},
  };
  for (const Caso& caso : casos) {
    const ProcessResult run = RunTarefa("2025-03-10 09:00:00", caso.Argumento);
    EXPECT_EQ(run.ExitCode, caso.Status) << caso.Argumento;
    EXPECT_NE((run.StdOut + run.StdErrTail).find(caso.Saida), std::string::npos)
        << caso.Argumento << ": " << run.StdOut << run.StdErrTail;
  }
  const ProcessResult ajuda = RunTarefa("2025-03-10 09:00:00", "-help");
  EXPECT_EQ(ajuda.ExitCode, 0);
  EXPECT_NE(ajuda.StdOut.find("-VERIFICA=<tipo>"), std::string::npos);
}

TEST_F(TarefaDriverTest, FileRowsAreWrittenOnceADayAndAnInstallRowOnlyForANewerVersionWaiting) {
  const auto linhas = [this](const std::string& comando) {
    return Query("SELECT agd.ID_AGENDAMENTO, prm.VSTRING, (SELECT VSTRING FROM TAREFA_AGENDAMENTO_PARAMETRO v WHERE "
                 "v.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND v.NOME = 'VERSAO') FROM TAREFA_AGENDAMENTO agd LEFT JOIN "
                 "TAREFA_AGENDAMENTO_PARAMETRO prm ON prm.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND prm.NOME = 'ARQUIVO' "
                 "WHERE agd.COMANDO = '" + comando + "' ORDER BY agd.ID_AGENDAMENTO");
  };
  // Nothing downloaded and nothing recorded: both count as 0, so no file needs installing.
  ASSERT_EQ(RunTarefa("2025-03-10 09:00:00", "-VERIFICA=Arquivo").ExitCode, 0);
  const Rows verificacoes = linhas("cmdArquivoVerificar");
  ASSERT_EQ(verificacoes.size(), 6u);
  EXPECT_EQ(verificacoes[0][1], "qrMain.exe");
  EXPECT_EQ(verificacoes[5][1], "TirselSvcRegistro.exe");
  EXPECT_TRUE(linhas("cmdArquivoInstalar").empty());
  EXPECT_EQ(linhas("cmdArquivoLimparLog").size(), 1u);
  EXPECT_NE(LogTarefa("20250310").find("-Versão execução = 1001;"), std::string::npos)
      << "the service in the program folder answers for TirselSvcBackup.exe";

  // A newer qrUpdate waits in the download folder, newer by its first field only, which the
  // digits alone would miss (2003 against 19015); a newer service version is recorded.
  std::filesystem::create_directories(Tree.PastaPrograma + "Temp/Download");
  Versionado(Tree.PastaPrograma + "Temp/Download/qrUpdate.exe", "2.0.0.3");
  Versionado(Tree.PastaPrograma + "qrUpdate.exe", "1.9.0.15");
  Execute("INSERT INTO SISTEMA_ARQUIVOS (ARQUIVO, VERSAO) VALUES ('TirselSvcBackup.exe', '1.10.0.1');");
  ASSERT_EQ(RunTarefa("2025-03-10 15:00:00", "-VERIFICA=Arquivo").ExitCode, 0);
  EXPECT_EQ(linhas("cmdArquivoVerificar").size(), 6u);
  const Rows instalacoes = linhas("cmdArquivoInstalar");
  ASSERT_EQ(instalacoes.size(), 2u);
  EXPECT_EQ(instalacoes[0][1], "qrUpdate.exe");
  EXPECT_EQ(instalacoes[0][2], "2003");
  EXPECT_EQ(instalacoes[1][1], "TirselSvcBackup.exe");
  EXPECT_EQ(instalacoes[1][2], "11001");
  EXPECT_EQ(linhas("cmdArquivoLimparLog").size(), 1u);

  // The clean-up row runs through the file commands and is stamped: the service's and the
  // driver's logs older than eight days go, recent ones and other programs' stay.
  const std::string pastaLog = Tree.PastaPrograma + "Log/";
  const std::vector<std::string> antigos = {"TirselSvcBackup20250302.log", "TirselTarefa20250228.log"};
  const std::vector<std::string> mantidos = {"TirselSvcBackup20250303.log", "qrMain20250101.log",
                                             "TirselSvcArquivo20250101.log"};
  for (const auto& nomes : {antigos, mantidos})
    for (const std::string& nome : nomes) WriteFileText(pastaLog + nome, "linha\r\n");
  const std::string limpeza = linhas("cmdArquivoLimparLog").at(0).at(0);
  const ProcessResult execucao = RunTarefa("2025-03-10 15:05:00", "-EXECUTA=" + limpeza);
  EXPECT_EQ(execucao.ExitCode, 0) << execucao.StdOut << execucao.StdErrTail;
  EXPECT_NE(Query("SELECT EXECUCAO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + limpeza).at(0).at(0), "");
  for (const std::string& nome : antigos) EXPECT_FALSE(std::filesystem::exists(pastaLog + nome)) << nome;
  for (const std::string& nome : mantidos) EXPECT_TRUE(std::filesystem::exists(pastaLog + nome)) << nome;
  EXPECT_TRUE(std::filesystem::exists(pastaLog + "TirselSvcBackup20250310.log"));
}

TEST_F(TarefaDriverTest, WithTheSettingOnATickRunsAnotherKindsRowAfterTheBackupRows) {
  // As written: the tick neither writes nor runs the other kinds' rows.
  Tick("2025-03-10 09:00:00");
  EXPECT_TRUE(Lembretes().empty());

  Parametro("TarefaOutrosTiposExecutar", "1");
  // Only the reminder among the other kinds.
  Parametro("TarefaAtualizacaoSistemaVerificar", "0");
  Parametro("TarefaVerificacaoRegistroVerificar", "0");
  Parametro("TarefaFechamentoMensalVerificar", "0");
  Parametro("TarefaDFeVerificar", "0");
  Execute("UPDATE TAREFA_AGENDAMENTO SET EXECUCAO = NULL WHERE EXECUCAO IS NOT NULL;");
  // The backup row comes first; the reminder written by this tick waits for the next.
  Tick("2025-03-10 10:00:00");
  ASSERT_EQ(Lembretes().size(), 1u);
  std::string log = Log("20250310");
  const std::size_t backup = log.rfind("DataTarefa.ExecutaAgendamentoBackup:");
  ASSERT_NE(backup, std::string::npos);
  EXPECT_EQ(log.find("DataTarefa.ExecutaAgendamentoInventarioAnual:"), std::string::npos);

  Tick("2025-03-10 10:05:00");
  log = Log("20250310");
  EXPECT_NE(log.find("DataTarefa.ExecutaAgendamentoInventarioAnual:", backup), std::string::npos);
  EXPECT_NE(log.find("-Comando não configurado. Tarefa não executada;", backup), std::string::npos);
}

}  // namespace
