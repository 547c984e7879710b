/*
 * Tests for TDataArquivo's file registration and daily log clean-up, run against the session
 * fixture's database and the program's Log folder. Executa builds a fresh TDataArquivo on the
 * fixture's session, runs one command on it and returns only that command's lines logged after a
 * mark. Registros and Marcadores read back the SISTEMA_ARQUIVOS rows and the EXECINSTALACAO
 * markers a registration writes. A ScopedClock fixes "now", so the dates in rows, marker names and
 * the log window can be predicted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/UnitArquivo.Data.h"
#include "common/Clock.h"
#include "support/OwnLogLines.h"
#include "support/SessionFixture.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class ArquivoRegistroTest : public SessionFixture {
 protected:
  // The log size must be read before the command runs, or the command's own lines would count as
  // old; the filter passes the lines that start with the command prefix to OwnLogLines.
  Lines Executa(const std::function<void(TDataArquivo&)>& comando) {
    const std::size_t marca = Log().size();
    TDataArquivo dataArquivo(nullptr, &Session);
    comando(dataArquivo);
    return OwnLogLines(Log(), marca, [](const std::string& l) { return l.starts_with("DataArquivo.Comando"); });
  }
  // Ordered by file name, so the comparison with a literal Rows list does not depend on storage
  // order.
  Rows Registros() const { return Dados.Query("SELECT ARQUIVO, VERSAO, DATAHORA FROM SISTEMA_ARQUIVOS ORDER BY 1"); }
  Rows Marcadores() const {
    // STARTING WITH matches markers of any day, so two registrations on the same day show up as
    // two identical rows.
    return Dados.Query("SELECT REGISTRO FROM SISTEMA_REGISTRO WHERE REGISTRO STARTING WITH 'EXECINSTALACAO'");
  }
};

TEST_F(ArquivoRegistroTest, RecordingAFileAgainUpdatesItsOneRow) {
  // Now is fixed at 10 March 2025, 14:25:36.789; the marker name and the second row's moment come
  // from this clock.
  const ScopedClock relogio([] { return EncodeDateTime(2025, 3, 10, 14, 25, 36, 789); });
  bool resultado = false;
  EXPECT_EQ(Executa([&](TDataArquivo& d) {
              // The explicit moment carries 500 ms, but the stored DATAHORA reads 08:00:00.0000,
              // and the log shows the date as dd/mm/yyyy.
              resultado = d.ComandoExecutaRegistroArquivo("qrMain.exe", "1000", EncodeDateTime(2025, 3, 1, 8, 0, 0, 500));
            }),
            (Lines{"DataArquivo.ComandoExecutaRegistroArquivo:", "-FDataHora = 01/03/2025 08:00:00;",
                   "-Executa: Registro de execução;", "-Registra: Arquivo;",
                   "DataArquivo.ComandoExecutaRegistroArquivo = Sim;", "DataArquivo.ComandoExecutaRegistroArquivo;"}));
  EXPECT_TRUE(resultado);
  EXPECT_EQ(Registros(), (Rows{{"qrMain.exe", "1000", "2025-03-01 08:00:00.0000"}}));

  // Another form of the same name, a moment of 0 (now) and a version the SQL must carry as
  // a value.
  const Lines segunda = Executa([&](TDataArquivo& d) { resultado = d.ComandoExecutaRegistroArquivo("QRMAIN", "2'0", 0); });
  EXPECT_TRUE(resultado);
  // The log shows the 0 as it was given, not the time put in its place.
  EXPECT_EQ(segunda.at(1), "-FDataHora = 0;");
  // QRMAIN maps onto the existing qrMain.exe row instead of adding one, the quote stays in the
  // version, and 0 became the fixed clock with its 789 ms dropped.
  EXPECT_EQ(Registros(), (Rows{{"qrMain.exe", "2'0", "2025-03-10 14:25:36.0000"}}));
  // Each successful registration adds the day's marker again, so two runs leave two equal rows.
  EXPECT_EQ(Marcadores(), (Rows{{"EXECINSTALACAOARQUIVOS20250310"}, {"EXECINSTALACAOARQUIVOS20250310"}}));

  // A name outside the managed ones is not recorded.
  const Lines recusada = Executa([&](TDataArquivo& d) { resultado = d.ComandoExecutaRegistroArquivo("outro.exe", "1", 0); });
  EXPECT_FALSE(resultado);
  EXPECT_EQ(recusada.at(2), "-Arquivo não gerenciado = outro.exe;");
  // The refused name adds neither a row nor a marker: the counts stay at 1 and 2.
  EXPECT_EQ(Registros().size(), 1u);
  EXPECT_EQ(Marcadores().size(), 2u);
}

// The day after a leap month's end: this program's logs of 23.02 to 01.03 stay, its older
// ones go (its task driver's too), and nothing else in the folder is touched.
TEST_F(ArquivoRegistroTest, LogCleanUpDeletesOnlyThisProgramsOwnOlderDailyLogs) {
  // In a leap year, the kept window runs back from 1 March through 29 February to 23 February; 22
  // February is the first day to go.
  const ScopedClock relogio([] { return EncodeDateTime(2024, 3, 1, 10, 0, 0, 0); });
  const std::string pasta = Program.Path() + "Log/";
  fs::create_directories(pasta);
  // The folder is emptied first, so leftover files from another run cannot change the listing or
  // the logged lines.
  for (const auto& entrada : fs::directory_iterator(pasta)) fs::remove_all(entrada.path());

  // Kept are this program's logs in the window, one dated after today, the task driver's log of 23
  // February, other programs' old logs, and old names that differ in case, have extra letters, are
  // not a real day, or do not end in .log.
  const std::set<std::string> mantidos = {
      "TirselSvcBackup20240223.log", "TirselSvcBackup20240224.log", "TirselSvcBackup20240225.log",
      "TirselSvcBackup20240226.log", "TirselSvcBackup20240227.log", "TirselSvcBackup20240228.log",
      "TirselSvcBackup20240229.log", "TirselSvcBackup20240301.log",
      "TirselSvcBackup20240302.log",                               // dated after today
      "TirselTarefa20240223.log",
      "qrMain20230101.log", "TirselSvcArquivo20230101.log",        // other programs
      "tirselsvcbackup20230101.log", "TirselSvcBackupX20230101.log",
      "TirselSvcBackup2023010.log", "TirselSvcBackup20230230.log",  // not a day
      "TirselSvcBackup.log", "TirselSvcBackup20230101.log.gz", "TirselSvcBackup20230101.txt"};
  // Deleted are two of this program's logs older than the window and one of the task driver's.
  const std::set<std::string> apagados = {"TirselSvcBackup20240222.log", "TirselSvcBackup20231231.log",
                                          "TirselTarefa20240222.log"};
  for (const auto& conjunto : {mantidos, apagados})
    for (const std::string& nome : conjunto) WriteFileText(pasta + nome, "linha\r\n");
  // A directory named like an old daily log survives, and it is not among the names logged below.
  fs::create_directory(pasta + "TirselSvcBackup20230102.log");

  bool resultado = false;
  const Lines linhas = Executa([&](TDataArquivo& d) { resultado = d.ComandoExecutaLimpezaLog(); });
  EXPECT_TRUE(resultado);

  std::set<std::string> restantes;
  for (const auto& entrada : fs::directory_iterator(pasta)) restantes.insert(entrada.path().filename().string());
  std::set<std::string> esperados = mantidos;
  esperados.insert("TirselSvcBackup20230102.log");
  EXPECT_EQ(restantes, esperados);

  // Each "*.log" file looked at is logged, with the oldest name kept.
  std::vector<std::string> vistos;
  // The expected log walks every name ending in .log, kept or deleted, in the byte order std::sort
  // gives; the .gz and .txt names are not looked at.
  for (const auto& conjunto : {mantidos, apagados})
    for (const std::string& nome : conjunto)
      if (nome.ends_with(".log")) vistos.push_back(nome);
  std::sort(vistos.begin(), vistos.end());
  Lines esperadas = {"DataArquivo.ComandoExecutaLimpezaLog:", "-FPastaLog = " + pasta + ";"};
  for (const std::string& nome : vistos) {
    esperadas.push_back("-FArquivoLog = " + pasta + nome + ";");
    // The final name is the same for every file, 23 February's, so the cut-off does not move
    // during the walk.
    esperadas.push_back("-FArquivoLogFinal = " + pasta + "TirselSvcBackup20240223.log;");
  }
  esperadas.push_back("DataArquivo.ComandoExecutaLimpezaLog = Sim;");
  esperadas.push_back("DataArquivo.ComandoExecutaLimpezaLog;");
  EXPECT_EQ(linhas, esperadas);
}

}  // namespace
