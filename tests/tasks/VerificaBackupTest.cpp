// The backup schedule generation as the tick runs it: each pass is a child process under
// faketime on a real install tree, so the pass's clock and the engine's CURRENT_DATE and
// CURRENT_TIME agree on the faked moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "DatabaseTemplates.h"
#include "FirebirdDatabase.h"
#include "runtime/Folders.h"
#include "session/UnitSession.Data.h"
#include "support/BuildPaths.h"
#include "support/DadosDatabase.h"
#include "support/Faketime.h"
#include "support/TempFolder.h"
#include "tasks/UnitTarefa.Data.h"

namespace {

using Strings = std::vector<std::string>;

// One tick's session start and verification, on the install tree the parent names.
const FaketimeChild Pass("VerificaTarefasBackup", [] {
  DefineExecutavel(std::string(std::getenv("TIRSEL_PROGRAMA")) + "TirselSvcBackup");
  TDataSession session;
  DataSession = &session;
  if (!session.SessionStart()) return 3;
  TDataTarefa tarefa(nullptr, &session);
  const bool result = tarefa.VerificaTarefasBackup();
  session.SessionStop();
  DataSession = nullptr;
  std::printf("VerificaTarefasBackup = %s\n", result ? "Sim" : "Não");
  return 0;
});

// The lines of one pass: all of them, and its own ones without the blocks of the
// operations it calls.
struct PassLog {
  Strings Own;
  Strings All;
};

// An install tree whose data database (the demo shop without its backup configurations)
// sits in Base/ beside the program folder, so the computer running a pass is the server.
class VerificaBackupTest : public ::testing::Test {
 protected:
  VerificaBackupTest() {
    std::filesystem::create_directories(Program);
    std::filesystem::create_directories(Documents);
    std::filesystem::create_directories(Temp.Path() + "Base");
    demo::CreateDatabaseFromScripts(
        Dados, {std::string(TIRSEL_SCHEMA_DIR) + "/DADOS.sql", std::string(TIRSEL_DEMO_DATA_DIR) + "/DemoShop.sql"},
        TIRSEL_DATABASE_TEMPLATES);
    Run("DELETE FROM CONFIG_BACKUP;");
  }

  void Run(const std::string& script) const { demo::RunScript(Dados, script); }
  Rows Query(const std::string& select) const { return demo::QueryRows(Dados, select); }

  // A backup configuration; hora null stores NULL.
  void Config(int id, int tipo, int dia, const char* hora) const {
    Run("INSERT INTO CONFIG_BACKUP (ID_CONFIGBACKUP, TIPO, DIA, HORA, DADOS, XML, EMAIL, EXTERNO) VALUES (" +
        std::to_string(id) + ", " + std::to_string(tipo) + ", " + std::to_string(dia) + ", " +
        (hora ? std::string("'").append(hora).append("'") : std::string("NULL")) + ", 1, 0, 0, 0);");
  }
  void Parameter(const std::string& name, const std::string& value) const {
    Run("DELETE FROM CONFIG_PARAMETRO WHERE PARAMETRO = '" + name +
        "';\nINSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (-1, '" + name + "', '" +
        value + "', '" + name + "');");
  }

  // Runs a pass at the local moment ("2024-05-10 07:30:00") from the program folder given;
  // its result, "Sim" or "Não".
  std::string PassAt(const std::string& moment, const std::string& program = "") {
    const ProcessResult child =
        RunChildAt("VerificaTarefasBackup", moment,
                   {{"TIRSEL_PROGRAMA", program.empty() ? Program : program},
                    {"XDG_DOCUMENTS_DIR", Documents},
                    {"HOME", Temp.Path()}});
    EXPECT_TRUE(child.Succeeded()) << moment << ": exit " << child.ExitCode << " signal " << child.Signal << "\n"
                                   << child.StdOut << child.StdErrTail;
    const std::size_t at = child.StdOut.find("VerificaTarefasBackup = ");
    return at == std::string::npos ? child.StdOut : child.StdOut.substr(at + 24, child.StdOut.find('\n', at) - at - 24);
  }

  // The last pass logged on the moment's day.
  PassLog LastPass(const std::string& moment, const std::string& program = "") const {
    const std::string day = moment.substr(0, 4) + moment.substr(5, 2) + moment.substr(8, 2);
    const std::string text =
        ReadFileText((program.empty() ? Program : program) + "Log/TirselSvcBackup" + day + ".log");
    Strings lines;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      std::string line = text.substr(start + 25, end - start - 25);
      const std::size_t fill = line.find_last_not_of('-');
      if (fill != std::string::npos && fill + 1 < line.size() && line[fill] == ':') line.erase(fill + 1);
      lines.push_back(line);
    }
    const std::string entry = "DataTarefa.VerificaTarefasBackup:", exit = "DataTarefa.VerificaTarefasBackup;";
    PassLog pass;
    std::size_t first = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == entry) first = i;
    int depth = 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      pass.All.push_back(line);
      // Entry and exit lines of other operations are names without blanks.
      const bool name = !line.empty() && line.front() != '-' && line.find(' ') == std::string::npos;
      if (i > first && name && line.back() == ':') {
        ++depth;
      } else if (depth > 0 && name && line.back() == ';') {
        --depth;
      } else if (depth == 0) {
        pass.Own.push_back(line);
      }
      if (line == exit && depth == 0) break;
    }
    return pass;
  }

  // The rows written: schedule kind, moment to the minute and originating configuration.
  Rows Schedule(const std::string& where = "") const {
    return Query(
        "SELECT agd.TIPO, SUBSTRING(CAST(agd.AGENDAMENTO AS VARCHAR(24)) FROM 1 FOR 16), (SELECT p.VINTEGER FROM "
        "TAREFA_AGENDAMENTO_PARAMETRO p WHERE p.ID_AGENDAMENTO = agd.ID_AGENDAMENTO AND p.NOME = 'ID_CONFIGBACKUP') "
        "FROM TAREFA_AGENDAMENTO agd " + where + " ORDER BY agd.AGENDAMENTO, agd.ID_AGENDAMENTO");
  }
  Rows Parameters(const std::string& tipo) const {
    return Query(
        "SELECT p.NOME, p.VSTRING, p.VINTEGER FROM TAREFA_AGENDAMENTO_PARAMETRO p JOIN TAREFA_AGENDAMENTO agd ON "
        "agd.ID_AGENDAMENTO = p.ID_AGENDAMENTO WHERE agd.TIPO = '" + tipo + "'");
  }

  TempFolder Temp;
  std::string Program = Temp.Path() + "Servico/";
  std::string Dados = Temp.Path() + "Base/DADOS.FDB";
  std::string Documents = Temp.Path() + "Documentos/";
};

const Strings Checks = {"DataTarefa.VerificaTarefasBackup:", "-Verifica: Backup automático;", "-Verifica: Parâmetro;",
                        "-Verifica: Equipamento;", "-Prepara: Modulo de backup;"};

Strings Concat(Strings lines, const Strings& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST_F(VerificaBackupTest, AMonthlyRowIsWrittenWhileItsDayAndTimeLieAheadAndFoundByLaterPasses) {
  Config(1, 2, 15, "0800");

  EXPECT_EQ(PassAt("2024-05-10 07:30:00"), "Sim");
  EXPECT_EQ(LastPass("2024-05-10").Own,
            Concat(Checks, {"-Tarefa: Backup mensal;", "-Dia = 15;", "-Hora = 08:00;", "-Tarefa: Backup semanal;",
                            "-Nenhuma tarefa de backup semanal à ser registrada;", "-Tarefa: Backup diário (Único);",
                            "-Dia = 10/05/2024;", "DataTarefa.VerificaTarefasBackup = Sim;",
                            "DataTarefa.VerificaTarefasBackup;"}));
  EXPECT_EQ(Schedule(), (Rows{{"tagDiario", "2024-05-10 07:31", "0"}, {"tagMensal", "2024-05-15 08:00", "1"}}));

  EXPECT_EQ(PassAt("2024-05-10 07:40:00"), "Sim");
  EXPECT_EQ(LastPass("2024-05-10").Own,
            Concat(Checks, {"-Tarefa: Backup mensal;", "-Dia = 15;", "-Hora = 08:00;", "-Agendamento já existente;",
                            "-Identificador do agendamento = 1;", "-Mensal: 15/05/2024 às 08:00 (existente);",
                            "-Tarefa: Backup semanal;", "-Nenhuma tarefa de backup semanal à ser registrada;",
                            "-Tarefa: Backup diário (Único);", "-Dia = 10/05/2024;", "-Agendamento já existente;",
                            "-Identificador do agendamento = 2;", "-Diário: 10/05/2024 às 07:31 (existente);",
                            "DataTarefa.VerificaTarefasBackup = Sim;", "DataTarefa.VerificaTarefasBackup;"}));

  // At 09:00 the configuration's time of day has passed: it is not even selected.
  EXPECT_EQ(PassAt("2024-05-10 09:00:00"), "Sim");
  const Strings own = LastPass("2024-05-10").Own;
  EXPECT_EQ(Strings(own.begin() + 5, own.begin() + 7),
            (Strings{"-Tarefa: Backup mensal;", "-Nenhuma tarefa de backup mensal à ser registrada;"}));
  EXPECT_EQ(Schedule().size(), 2u);
}

// At 10:05 a time of day compares as the number 1005: 1000 is past, 1030 ahead. Each row
// carries the ten parameters, the daily one its weekday file in the week folder; a
// second pass of the day writes nothing.
TEST_F(VerificaBackupTest, RowsStillAheadAreWrittenOnceWithTheirParameters) {
  Config(1, 2, 15, "1000");
  Run("INSERT INTO CONFIG_BACKUP (ID_CONFIGBACKUP, TIPO, DIA, HORA, DADOS, XML, EMAIL, EMAIL_ENDERECO, EXTERNO, "
      "EXTERNO_CAMINHO) VALUES (2, 2, 15, '1030', 1, 1, 1, 'dono@loja.example', 1, '/mnt/copias');");
  Config(3, 1, 4, "1000");
  Config(4, 1, 4, "1030");
  Parameter("CheckTarefaBackupNuvem", "1");

  EXPECT_EQ(PassAt("2024-05-15 10:05:00"), "Sim");
  const Rows rows = {{"tagDiario", "2024-05-15 10:06", "0"},
                     {"tagMensal", "2024-05-15 10:30", "2"},
                     {"tagUnico", "2024-05-15 10:30", "4"}};
  EXPECT_EQ(Schedule(), rows);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO agd JOIN TAREFA tar ON tar.ID_TAREFA = agd.ID_TAREFA "
                  "JOIN CONFIG_EQUIPAMENTO_PC pc ON pc.ID_CONFIGEQUIP = agd.ID_EQUIPAMENTO WHERE tar.TIPO = "
                  "'ttaBackup' AND agd.COMANDO = 'cmdBackupExecutar' AND pc.SERVIDOR = 1 AND agd.EXECUCAO IS NULL"),
            (Rows{{"3"}}))
      << "every row is a pending backup of the server computer";
  const int due = std::stoi(Query("SELECT DATEDIFF(SECOND FROM TIMESTAMP '2024-05-15 10:05:00' TO AGENDAMENTO) "
                                  "FROM TAREFA_AGENDAMENTO WHERE TIPO = 'tagDiario'")
                                .at(0)
                                .at(0));
  EXPECT_TRUE(due >= 60 && due < 90) << due << " s: the daily row is due a minute after the pass";

  EXPECT_EQ(Parameters("tagMensal"), (Rows{{"CAMINHO", "", ""},
                                           {"ARQUIVO", "", ""},
                                           {"DADOS", "", "1"},
                                           {"XML", "", "1"},
                                           {"EXTERNO", "", "1"},
                                           {"EXTERNO_CAMINHO", "/mnt/copias", ""},
                                           {"EMAIL", "", "1"},
                                           {"EMAIL_ENDERECO", "dono@loja.example", ""},
                                           {"ID_CONFIGBACKUP", "", "2"},
                                           {"NUVEM", "", "1"}}));
  EXPECT_EQ(Parameters("tagDiario"), (Rows{{"CAMINHO", Documents + "Backup/Semana/", ""},
                                           {"ARQUIVO", "Quarta", ""},
                                           {"DADOS", "", "1"},
                                           {"XML", "", "0"},
                                           {"EXTERNO", "", "0"},
                                           {"EXTERNO_CAMINHO", "", ""},
                                           {"EMAIL", "", "0"},
                                           {"EMAIL_ENDERECO", "", ""},
                                           {"ID_CONFIGBACKUP", "", "0"},
                                           {"NUVEM", "", "1"}}));

  EXPECT_EQ(PassAt("2024-05-15 10:06:30"), "Sim");
  EXPECT_EQ(Schedule(), rows);
}

// Weekly rows over several passes: which rows exist afterwards, each once, and a line the
// passes logged on finding one.
struct WeeklyCase {
  const char* Name;
  std::vector<std::pair<int, const char*>> Configs;  // DIA, HORA
  Strings Passes;
  Rows Expected;  // the tagUnico rows
  std::string FoundLine;
};

// Names the case in the test's name.
void PrintTo(const WeeklyCase& c, std::ostream* out) { *out << c.Name; }

class WeeklyRowsTest : public VerificaBackupTest, public ::testing::WithParamInterface<WeeklyCase> {};

TEST_P(WeeklyRowsTest, EachWeekdayOfTheWeekIsWrittenOnce) {
  const WeeklyCase& c = GetParam();
  for (std::size_t i = 0; i < c.Configs.size(); ++i)
    Config(static_cast<int>(i + 1), 1, c.Configs[i].first, c.Configs[i].second);
  Strings lines;
  for (const std::string& moment : c.Passes) {
    EXPECT_EQ(PassAt(moment), "Sim") << moment;
    lines = Concat(lines, LastPass(moment).Own);
  }
  EXPECT_EQ(Schedule("WHERE agd.TIPO = 'tagUnico'"), c.Expected);
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), c.FoundLine) != lines.end()) << c.FoundLine;
}

INSTANTIATE_TEST_SUITE_P(
    Weeks, WeeklyRowsTest,
    ::testing::Values(
        // A Monday pass writes the whole week, Sunday (DIA 1) included; a Sunday pass
        // serves only that Sunday, finds it, and never reaches back to the week's past
        // days; the next Monday starts a new week.
        WeeklyCase{"MondayToSunday",
                   {{6, "0800"}, {1, "0800"}, {3, "2200"}, {7, "2300"}},
                   {"2024-05-13 07:00:00", "2024-05-19 07:00:00", "2024-05-19 07:10:00", "2024-05-20 07:00:00"},
                   {{"tagUnico", "2024-05-14 22:00", "3"},
                    {"tagUnico", "2024-05-17 08:00", "1"},
                    {"tagUnico", "2024-05-18 23:00", "4"},
                    {"tagUnico", "2024-05-19 08:00", "2"},
                    {"tagUnico", "2024-05-21 22:00", "3"},
                    {"tagUnico", "2024-05-24 08:00", "1"},
                    {"tagUnico", "2024-05-25 23:00", "4"},
                    {"tagUnico", "2024-05-26 08:00", "2"}},
                   "-Semanal: 19/05/2024 às 08:00, domingo (existente);"},
        // Thursday the 30th of May: Saturday is the 1st of June, found again on that day.
        WeeklyCase{"SaturdayInTheNextMonth",
                   {{7, "0800"}},
                   {"2024-05-30 07:00:00", "2024-06-01 07:00:00"},
                   {{"tagUnico", "2024-06-01 08:00", "1"}},
                   "-Semanal: 01/06/2024 às 08:00, sábado (existente);"},
        // Monday 30 December 2024 lies in week 1 of 2025.
        WeeklyCase{"WeekAcrossTheYear",
                   {{6, "0800"}, {3, "2200"}},
                   {"2024-12-30 07:00:00", "2024-12-31 07:00:00", "2025-01-02 07:00:00"},
                   {{"tagUnico", "2024-12-31 22:00", "2"}, {"tagUnico", "2025-01-03 08:00", "1"}},
                   "-Semanal: 03/01/2025 às 08:00, sexta-feira (existente);"}));

// A configuration that denotes no moment is logged and skipped; the others, the weekly
// and the daily part go on, and a later pass writes nothing twice.
TEST_F(VerificaBackupTest, AConfigurationWithoutAMomentIsLoggedAndSkipped) {
  Config(1, 2, 32, "0800");
  Config(2, 2, 20, "ab00");
  Config(3, 2, 20, "2500");
  Config(4, 2, 20, nullptr);
  Config(5, 2, 20, "0800");
  Config(6, 1, 9, "0800");
  Config(7, 1, 6, "0800");

  EXPECT_EQ(PassAt("2024-06-10 07:00:00"), "Sim");
  EXPECT_EQ(LastPass("2024-06-10").Own,
            Concat(Checks, {"-Tarefa: Backup mensal;",
                            "-Dia = 32;", "-Hora = 08:00;", "-Erro = Dia 32 inexistente em 06/2024;",
                            "-Dia = 20;", "-Hora = ab:00;", "-Erro = Hora 'ab00' inválida;",
                            "-Dia = 20;", "-Hora = 25:00;", "-Erro = Hora '2500' inválida;",
                            "-Dia = 20;", "-Hora = :;", "-Erro = Hora '' inválida;",
                            "-Dia = 20;", "-Hora = 08:00;",
                            "-Tarefa: Backup semanal;",
                            "-Dia = 9;", "-Hora = 08:00;", "-Erro = Dia da semana 9 inexistente;",
                            "-Dia = 6;", "-Hora = 08:00;",
                            "-Tarefa: Backup diário (Único);", "-Dia = 10/06/2024;",
                            "DataTarefa.VerificaTarefasBackup = Sim;", "DataTarefa.VerificaTarefasBackup;"}));
  const Rows rows = {{"tagDiario", "2024-06-10 07:01", "0"},
                     {"tagUnico", "2024-06-14 08:00", "7"},
                     {"tagMensal", "2024-06-20 08:00", "5"}};
  EXPECT_EQ(Schedule(), rows);

  EXPECT_EQ(PassAt("2024-06-10 07:05:00"), "Sim");
  EXPECT_EQ(Schedule(), rows);
}

// A monthly day the month lacks (29 to 31) is its last day, said in one line; the next
// pass finds that row.
TEST_F(VerificaBackupTest, AMonthlyDayTheMonthLacksIsItsLastDay) {
  struct Case {
    int Dia;
    std::string Moment, Row, Line;
  };
  const std::vector<Case> cases = {
      {31, "2024-02-10 07:00:00", "2024-02-29 08:00", "-Dia 31 inexistente em 02/2024: backup no último dia do mês;"},
      {29, "2023-02-10 07:00:00", "2023-02-28 08:00", "-Dia 29 inexistente em 02/2023: backup no último dia do mês;"},
      {31, "2024-04-30 07:00:00", "2024-04-30 08:00", "-Dia 31 inexistente em 04/2024: backup no último dia do mês;"},
  };
  for (const Case& c : cases) {
    Run("DELETE FROM CONFIG_BACKUP; DELETE FROM TAREFA_AGENDAMENTO_PARAMETRO; DELETE FROM TAREFA_AGENDAMENTO;");
    Config(1, 2, c.Dia, "0800");
    EXPECT_EQ(PassAt(c.Moment), "Sim") << c.Moment;
    Strings own = LastPass(c.Moment).Own;
    ASSERT_GE(own.size(), 9u) << c.Moment;
    EXPECT_EQ(Strings(own.begin() + 6, own.begin() + 9),
              (Strings{"-Dia = " + std::to_string(c.Dia) + ";", "-Hora = 08:00;", c.Line}));
    EXPECT_EQ(Schedule("WHERE agd.TIPO = 'tagMensal'"), (Rows{{"tagMensal", c.Row, "1"}})) << c.Moment;

    const std::string later = c.Moment.substr(0, 11) + "07:10:00";
    EXPECT_EQ(PassAt(later), "Sim");
    own = LastPass(later).Own;
    EXPECT_NE(std::find(own.begin(), own.end(), "-Mensal: " + c.Row.substr(8, 2) + "/" + c.Row.substr(5, 2) + "/" +
                                                     c.Row.substr(0, 4) + " às 08:00 (existente);"),
              own.end())
        << later;
    EXPECT_EQ(Schedule("WHERE agd.TIPO = 'tagMensal'").size(), 1u) << later;
  }
}

// One configuration for DADOS and one for XML at the same day and time: each gets its
// row, and a later pass finds both. A row written without its configuration parameter
// (cut short) is still found and not written again.
TEST_F(VerificaBackupTest, ConfigurationsAtTheSameMomentEachHaveTheirRow) {
  Config(1, 2, 15, "0800");
  Config(2, 2, 15, "0800");
  Config(3, 1, 6, "0800");
  Config(4, 1, 6, "0800");
  const Rows rows = {{"tagDiario", "2024-05-10 07:31", "0"},
                     {"tagUnico", "2024-05-10 08:00", "3"},
                     {"tagUnico", "2024-05-10 08:00", "4"},
                     {"tagMensal", "2024-05-15 08:00", "1"},
                     {"tagMensal", "2024-05-15 08:00", "2"}};
  EXPECT_EQ(PassAt("2024-05-10 07:30:00"), "Sim");
  EXPECT_EQ(Schedule(), rows);
  EXPECT_EQ(PassAt("2024-05-10 07:40:00"), "Sim");
  EXPECT_EQ(Schedule(), rows);

  Run("DELETE FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE NOME = 'ID_CONFIGBACKUP';");
  EXPECT_EQ(PassAt("2024-05-10 07:50:00"), "Sim");
  EXPECT_EQ(Schedule().size(), rows.size());
}

// A CONFIG_BACKUP that cannot be selected (dropped here, as on a database whose schema
// lags behind, or one the user may not read) reads as no configuration: the daily row is
// still written, and found by the next pass.
TEST_F(VerificaBackupTest, WithoutReadableConfigurationsTheDailyRowIsStillWritten) {
  Run("DROP TABLE CONFIG_BACKUP;");
  for (const char* moment : {"2024-05-10 07:30:00", "2024-05-10 07:40:00"}) {
    EXPECT_EQ(PassAt(moment), "Sim") << moment;
    const Strings own = LastPass(moment).Own;
    ASSERT_GE(own.size(), 9u) << moment;
    EXPECT_EQ(Strings(own.begin() + 5, own.begin() + 9),
              (Strings{"-Tarefa: Backup mensal;", "-Nenhuma tarefa de backup mensal à ser registrada;",
                       "-Tarefa: Backup semanal;", "-Nenhuma tarefa de backup semanal à ser registrada;"}));
    EXPECT_EQ(Schedule(), (Rows{{"tagDiario", "2024-05-10 07:31", "0"}})) << moment;
  }
}

// Automatic backup off, generation off, or a computer that is not the server: the pass
// stops at its check, selects nothing and writes nothing.
TEST_F(VerificaBackupTest, APassThatMayNotGenerateStopsAtItsCheck) {
  Config(1, 2, 15, "2300");
  Config(2, 1, 7, "2300");
  // Another program folder on the same database: its Base/ has no database file.
  const std::string other = Temp.Path() + "Outro/Servico/";
  std::filesystem::create_directories(other);
  WriteFileText(other + "Config.ini", "[DADOS]\nDatabase=" + Dados + "\n");

  struct Case {
    std::string Parameter, Value, Program;
    Strings Own;
  };
  const std::vector<Case> cases = {
      {"BackupModo", "2", "",
       {"DataTarefa.VerificaTarefasBackup:", "-Verifica: Backup automático;", "-Backup automático desativado;",
        "DataTarefa.VerificaTarefasBackup;"}},
      {"TarefaBackupVerificar", "0", "",
       {"DataTarefa.VerificaTarefasBackup:", "-Verifica: Backup automático;", "-Verifica: Parâmetro;",
        "-Verificação da tarefa desativada;", "DataTarefa.VerificaTarefasBackup;"}},
      {"", "", other,
       {"DataTarefa.VerificaTarefasBackup:", "-Verifica: Backup automático;", "-Verifica: Parâmetro;",
        "-Verifica: Equipamento;", "-Verificação executada somente pelo equipamento central;",
        "DataTarefa.VerificaTarefasBackup;"}},
  };
  for (const Case& c : cases) {
    Parameter("BackupModo", "1");
    Parameter("TarefaBackupVerificar", "1");
    if (!c.Parameter.empty()) Parameter(c.Parameter, c.Value);
    EXPECT_EQ(PassAt("2024-05-10 07:30:00", c.Program), "Não") << c.Own[2];
    const PassLog pass = LastPass("2024-05-10", c.Program);
    EXPECT_EQ(pass.Own, c.Own);
    EXPECT_TRUE(std::none_of(pass.All.begin(), pass.All.end(), [](const std::string& line) {
      return line.find("CONFIG_BACKUP") != std::string::npos || line.find("TAREFA_AGENDAMENTO") != std::string::npos;
    })) << "nothing selected";
    EXPECT_EQ(Schedule(), Rows{});
  }
}

// With one database per company the daily folder has a company level, named after the
// company as a single path component.
TEST_F(VerificaBackupTest, TheDailyFolderHasACompanyLevelUnlessTheDatabaseIsShared) {
  Parameter("MatrizBancoUnico", "0");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Loja", "Loja/Backup/Semana/"},
      {"Matriz/Centro", "Matriz_Centro/Backup/Semana/"},
  };
  for (const auto& [company, folder] : cases) {
    Run("DELETE FROM TAREFA_AGENDAMENTO_PARAMETRO; DELETE FROM TAREFA_AGENDAMENTO; UPDATE PESSOAS SET XNOME = '" +
        company + "' WHERE ID_PESSOA = 1;");
    EXPECT_EQ(PassAt("2024-05-10 07:30:00"), "Sim");
    EXPECT_EQ(Query("SELECT p.VSTRING FROM TAREFA_AGENDAMENTO_PARAMETRO p WHERE p.NOME = 'CAMINHO'"),
              (Rows{{Documents + folder}}))
        << company;
  }
}

}  // namespace
