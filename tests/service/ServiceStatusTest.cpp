// The operator's report (-STATUS, -STATUS -JSON), a backup and a restore on demand
// (-BACKUP, -RESTAURA), through the built service on a demo tree.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/ServiceRun.h"
#include "support/Faketime.h"
#include "support/LocalTools.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class ServiceStatusTest : public ServiceRun {
 protected:
  // The UPDATE has no WHERE, so every backup configuration in the tree stops mailing, not only the
  // weekly one.
  ServiceStatusTest() {
    // The demo's weekly configuration mails its archive: that row would run before the
    // daily one whose failure is looked at.
    Execute("UPDATE CONFIG_BACKUP SET EMAIL = 0;");
  }

  // Builds the service's command line by hand instead of going through Run, so stdout is captured
  // for the report text. The clock is pinned at the given moment, and the second
  // FaketimeEnvironment argument carries ASan options that turn off the link-order check and leak
  // detection. TZ is fixed so local moments read as written. HOME and XDG_DOCUMENTS_DIR point into
  // the temp folder, so Documents() is where the archives land.
  ProcessResult RunAt(const std::string& moment, const std::vector<std::string>& arguments) const {
    ProcessRequest request;
    request.Program = Tree.Executavel;
    request.Arguments = arguments;
    request.Environment = FaketimeEnvironment("@" + moment, "verify_asan_link_order=0:detect_leaks=0");
    request.Environment.insert(
        request.Environment.end(),
        {{"TZ", "America/Sao_Paulo"}, {"HOME", Temp.Path() + "home"}, {"XDG_DOCUMENTS_DIR", Documents()}});
    request.CaptureStdOut = true;
    return RunProcess(request);
  }

  // Parses without exceptions: bad output becomes a discarded value and fails the first check
  // instead of throwing. The exit code must match the report's own "ok", which is 0 when it is
  // true and 1 otherwise; a missing "ok" counts as false, so 1 is expected.
  json Json(const std::string& moment) const {
    const ProcessResult run = RunAt(moment, {"-STATUS", "-JSON"});
    json parsed = json::parse(run.StdOut, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << run.StdOut << run.StdErrTail;
    EXPECT_EQ(run.ExitCode, parsed.value("ok", false) ? 0 : 1) << run.StdOut;
    return parsed;
  }

  // The row id of "Backup agendado: agendamento <id>" (or "Restauração agendada: ...").
  static int QueuedRow(const std::string& output, const std::string& what = "Backup agendado") {
    // Returns 0 when the line is absent, and callers treat 0 as nothing queued. The caller's text
    // goes into the pattern unescaped, and the id must be followed by a newline, e.g. "Backup
    // agendado: agendamento 12\n" gives 12.
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(what + ": agendamento ([0-9]+)\n"))) return 0;
    return std::stoi(match[1]);
  }

  // Linear search by name. The pointer aims into the given status, so it must be fetched again
  // after that object is reassigned, as the failure step below does.
  static const json* Database(const json& status, const std::string& name) {
    for (const json& database : status["databases"])
      if (database["database"] == name) return &database;
    return nullptr;
  }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ServiceStatusTest, StatusReportsEachBackupRowsArchiveOrFailureAndBackupRunsOneAtOnceWithoutAService) {
  // Nothing has run yet: no kind has failed.
  ProcessResult run = RunAt("2024-05-15 08:59:00", {"-STATUS"});
  EXPECT_EQ(run.ExitCode, 0) << run.StdOut << run.StdErrTail;
  // rfind at position 0 is a starts-with check: the report opens with its verdict line and then
  // the DADOS section.
  EXPECT_EQ(run.StdOut.rfind("TirselSvcBackup -STATUS: OK\nDADOS:\n  último backup: nenhum\n", 0), 0u) << run.StdOut;

  // The daily row, due a minute after the tick that wrote it, runs in that same tick.
  Tick("2024-05-15 09:00:00");
  // 2024-05-15 is a Wednesday, so the weekly set names the archive Quarta.
  const std::string weekday = Documents() + "Backup/Semana/Quarta.zip";
  ASSERT_TRUE(fs::is_regular_file(weekday));
  run = RunAt("2024-05-15 09:00:30", {"-STATUS"});
  EXPECT_EQ(run.ExitCode, 0) << run.StdOut << run.StdErrTail;
  // The archive line ends with its path and size, and the size is taken from the file on disk.
  EXPECT_TRUE(Contains(run.StdOut, ", " + weekday + " (" + std::to_string(fs::file_size(weekday)) + " bytes)\n"))
      << run.StdOut;

  // With no service running, -BACKUP queues a one-off row and runs it in this same process, so the
  // archive exists when it returns.
  run = RunAt("2024-05-15 10:00:00", {"-BACKUP"});
  ASSERT_EQ(run.ExitCode, 0) << run.StdOut << run.StdErrTail;
  const int queued = QueuedRow(run.StdOut);
  ASSERT_NE(queued, 0) << run.StdOut;
  EXPECT_EQ(Query("SELECT TIPO, COMANDO FROM TAREFA_AGENDAMENTO WHERE ID_AGENDAMENTO = " + std::to_string(queued)),
            (Rows{{"tagUnico", "cmdBackupExecutar"}}));
  // The first configuration's parameters, as the generation writes them for it.
  EXPECT_EQ(Query("SELECT NOME, VINTEGER FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE ID_AGENDAMENTO = " +
                  std::to_string(queued) + " AND NOME IN ('DADOS', 'XML', 'ID_CONFIGBACKUP') ORDER BY NOME"),
            (Rows{{"DADOS", "1"}, {"ID_CONFIGBACKUP", "1"}, {"XML", "0"}}));
  // The only SYSTEM_BACKUP row other than the weekday's must be the -BACKUP archive.
  const Rows record = Query("SELECT PATH FROM SYSTEM_BACKUP WHERE PATH <> '" + weekday + "'");
  ASSERT_EQ(record.size(), 1u) << run.StdOut;
  const std::string archive = record[0][0];
  ASSERT_TRUE(fs::is_regular_file(archive)) << archive;
  const std::string size = std::to_string(fs::file_size(archive));
  EXPECT_TRUE(Contains(run.StdOut, "Agendamento " + std::to_string(queued) + ": executado, " + archive + " (" + size +
                                       " bytes)\nTirselSvcBackup -BACKUP: OK\nLog: "))
      << run.StdOut;

  run = RunAt("2024-05-15 10:00:30", {"-STATUS"});
  EXPECT_EQ(run.ExitCode, 0) << run.StdOut << run.StdErrTail;
  // Times are matched only up to the tens of seconds ("10:00:0"), so any second from 10:00:00 to
  // 10:00:09 passes.
  for (const std::string& line : std::vector<std::string>{
           "TirselSvcBackup -STATUS: OK\n", "  último backup: 15/05/2024 10:00:0",
           ", " + archive + " (" + size + " bytes)\n",
           "  última tarefa: agendamento " + std::to_string(queued) + " cmdBackupExecutar de 15/05/2024 10:00:0",
           "XML:\n  último backup: nenhum\n",
           "Próximas tarefas deste computador:\n  28/05/2024 23:00:00 cmdBackupExecutar", "Falhas de hoje: nenhuma\n",
           "Envio à nuvem: nenhum em andamento\n",
           "Conta de email: completa (backup@papelaria-ipe.example por 127.0.0.1:2525)\n",
           "Pasta de log: " + Tree.PastaPrograma + "Log/ ("})
    EXPECT_TRUE(Contains(run.StdOut, line)) << line << "\n" << run.StdOut;

  json status = Json("2024-05-15 10:00:30");
  EXPECT_EQ(status["ok"], true);
  const json* dados = Database(status, "DADOS");
  ASSERT_TRUE(dados) << status.dump(1);
  EXPECT_EQ((*dados)["ok"], true);
  EXPECT_EQ((*dados)["lastRun"]["id"], queued);
  EXPECT_EQ((*dados)["lastRun"]["state"], "executed");
  EXPECT_EQ((*dados)["lastBackup"]["path"], archive);
  // The JSON size must equal the file's size on disk.
  EXPECT_EQ((*dados)["lastBackup"]["size"], fs::file_size(archive));
  EXPECT_EQ((*dados)["lastBackup"]["present"], true);
  ASSERT_TRUE(Database(status, "XML"));
  // No row has run for XML yet, so its lastRun is null.
  EXPECT_TRUE((*Database(status, "XML"))["lastRun"].is_null());
  // The monthly row of both databases is ahead.
  ASSERT_EQ(status["nextRows"].size(), 1u) << status.dump(1);
  EXPECT_EQ(status["nextRows"][0]["scheduled"], "2024-05-28T23:00:00");
  EXPECT_EQ(status["nextRows"][0]["state"], "pending");
  EXPECT_TRUE(status["failedToday"].empty());
  EXPECT_TRUE(status["cloud"].is_null());
  EXPECT_EQ(status["mail"]["state"], "complete");
  // The log folder holds at least the day's log, so its byte count is above zero.
  EXPECT_GT(status["logFolder"]["bytes"].get<long long>(), 0);

  // A backup whose dump fails: the kind has failed, the earlier archive stays its last.
  Parametro("BackupGbakExec", "/bin/false");
  // The dump program is now /bin/false, which exits 1, so the run fails after one attempt and the
  // process exits 1.
  run = RunAt("2024-05-15 10:05:00", {"-BACKUP"});
  EXPECT_EQ(run.ExitCode, 1) << run.StdOut << run.StdErrTail;
  const int failing = QueuedRow(run.StdOut);
  EXPECT_TRUE(Contains(run.StdOut, "Agendamento " + std::to_string(failing) +
                                       ": com falha, 1 tentativa(s)\nTirselSvcBackup -BACKUP: FALHA"))
      << run.StdOut;
  run = RunAt("2024-05-15 10:06:00", {"-STATUS"});
  EXPECT_EQ(run.ExitCode, 1) << run.StdOut << run.StdErrTail;
  const std::string failed = "agendamento " + std::to_string(failing) + " cmdBackupExecutar de 15/05/2024 10:05:0";
  // The failure is reported on its own, while the DADOS line still names the earlier archive with
  // its size, since a failed run leaves no new archive.
  for (const std::string& line : std::vector<std::string>{
           "TirselSvcBackup -STATUS: FALHA\n", "  última tarefa: " + failed, "Falhas de hoje:\n  " + failed,
           ", com falha, 1 tentativa(s), a última em 15/05/2024 10:05:0", ", " + archive + " (" + size + " bytes)\n"})
    EXPECT_TRUE(Contains(run.StdOut, line)) << line << "\n" << run.StdOut;

  // With the archive gone, the report still names its path, but size becomes null, present becomes
  // false, and the text says "(ausente)".
  fs::remove(archive);
  status = Json("2024-05-15 10:06:00");
  EXPECT_EQ(status["ok"], false);
  dados = Database(status, "DADOS");
  ASSERT_TRUE(dados) << status.dump(1);
  EXPECT_EQ((*dados)["ok"], false);
  EXPECT_EQ((*dados)["lastRun"]["id"], failing);
  EXPECT_EQ((*dados)["lastRun"]["state"], "failed");
  EXPECT_EQ((*dados)["lastRun"]["attempts"], 1);
  EXPECT_EQ((*dados)["lastBackup"]["path"], archive);
  EXPECT_TRUE((*dados)["lastBackup"]["size"].is_null());
  EXPECT_EQ((*dados)["lastBackup"]["present"], false);
  ASSERT_EQ(status["failedToday"].size(), 1u) << status.dump(1);
  EXPECT_EQ(status["failedToday"][0]["id"], failing);
  EXPECT_EQ(status["failedToday"][0]["attempts"], 1);
  EXPECT_TRUE(Contains(RunAt("2024-05-15 10:06:00", {"-STATUS"}).StdOut, ", " + archive + " (ausente)\n"));

  // A cloud upload half-way: its next row sends the second of three volumes.
  const std::string volumes = Temp.Path() + "volumes/";
  fs::create_directories(volumes);
  // Three volume files, each holding "x". The row below points at the middle one, so the report is
  // expected to read B.z02 as part 2 of the 3 found.
  for (const char* volume : {"B.z01", "B.z02", "B.z03"}) WriteFileText(volumes + volume, "x");
  // Row 900 belongs to equipment 0, has no ID_TAREFA, and is due the next day, so it is pending at
  // 10:06.
  Execute(
      "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, TIPO, COMANDO, AGENDAMENTO) VALUES "
      "(900, 0, 'tagUnico', 'cmdBackupEnviarNuvem', '2024-05-16 10:00:00');"
      "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING) VALUES (900, 'ARQUIVO', '" +
      volumes + "B.z02');");
  EXPECT_TRUE(Contains(RunAt("2024-05-15 10:06:00", {"-STATUS"}).StdOut,
                       "Envio à nuvem: agendamento 900, parte 2 de 3 (" + volumes + "B.z02)\n"));
  status = Json("2024-05-15 10:06:00");
  EXPECT_EQ(status["cloud"]["row"]["id"], 900);
  EXPECT_EQ(status["cloud"]["part"], 2);
  EXPECT_EQ(status["cloud"]["total"], 3);
  EXPECT_EQ(status["cloud"]["file"], volumes + "B.z02");
}

TEST_F(ServiceStatusTest, StatusNamesTheCauseWhenTheDatabaseCannotBeReached) {
  // With the data file deleted, -STATUS and -BACKUP must both exit 1 with empty stdout. Stderr
  // must begin with the unreachable-database message and carry the OS error text.
  fs::remove(Tree.Dados());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-STATUS"}, {"-BACKUP"}}) {
    const ProcessResult run = RunAt("2024-05-15 10:00:00", args);
    EXPECT_EQ(run.ExitCode, 1) << ::testing::PrintToString(args);
    EXPECT_EQ(run.StdOut, "");
    EXPECT_EQ(run.StdErrTail.rfind("TirselSvcBackup: banco de dados inacessível: ", 0), 0u) << run.StdErrTail;
    EXPECT_TRUE(Contains(run.StdErrTail, "No such file or directory")) << run.StdErrTail;
  }
}

// With the service running, BACKUP only queues the row; the service runs it at a tick.
TEST_F(ServiceStatusTest, BackupWhileTheServiceRunsOnlyQueuesTheRowTheServiceThenRuns) {
  // "x30" makes the fake clock run thirty times faster, and the service stays in the foreground so
  // its pid can be signalled.
  const pid_t pid = Start("@2024-05-15 10:00:00 x30", "-FOREGROUND");
  // -BACKUP runs only after the first tick is logged, so it finds a running instance to hand the
  // row to.
  const bool ticked = WaitForLog("20240515", "TirselBackup.TimerExecucaoTimer;");
  ProcessResult run;
  // The ASSERTs wait until after the kill, so a failure never leaves the service running; when no
  // tick came, run stays empty and fails there.
  if (ticked) run = RunAt("2024-05-15 10:00:00", {"-BACKUP"});
  const int queued = QueuedRow(run.StdOut);
  const bool executed =
      queued != 0 && WaitForLog("20240515", "-FTarefa.Agendamento.Id = " + std::to_string(queued) + ";", 60);
  // A stop waits for the tick under way, which stamps the row.
  kill(pid, SIGTERM);
  // SIGTERM must end the service with exit code 0 within the longer wait.
  EXPECT_EQ(WaitForExit(pid, 60), 0);
  ASSERT_TRUE(ticked) << Log("20240515");
  EXPECT_EQ(run.ExitCode, 0) << run.StdOut << run.StdErrTail;
  ASSERT_NE(queued, 0) << run.StdOut << run.StdErrTail;
  // The output must end by naming the running process that will run the row at its next cycle.
  EXPECT_TRUE(std::regex_search(run.StdOut, std::regex("\nO serviço em execução \\(processo [0-9]+\\) o executa no "
                                                       "próximo ciclo\n$")))
      << run.StdOut;
  // Queued only: this process ran no tick of its own.
  EXPECT_FALSE(Contains(run.StdOut, "-BACKUP: ")) << run.StdOut;
  ASSERT_TRUE(executed) << Log("20240515");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM TAREFA_AGENDAMENTO WHERE EXECUCAO IS NOT NULL AND ID_AGENDAMENTO = " +
                  std::to_string(queued)),
            (Rows{{"1"}}));
  // Two archives are expected: the one from the first tick's daily row and the one from the queued
  // row.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM SYSTEM_BACKUP"), (Rows{{"2"}})) << "the daily row's and the queued row's";
}

// RESTAURA writes the row the product's restore screen writes; with no service running
// the restore runs at once. A file that is missing or no backup queues nothing.
TEST_F(ServiceStatusTest, RestauraQueuesTheRestoreRowOfAnArchiveOrADumpAndWithoutAServiceRunsItAtOnce) {
  // The temp folder, which holds every destination used below, is given as the restore folder
  // parameter.
  Parametro("BackupRestauraPastas", Temp.Path());
  Tick("2024-05-15 09:00:00");
  const std::string weekday = Documents() + "Backup/Semana/Quarta.zip";
  ASSERT_TRUE(fs::is_regular_file(weekday)) << Log("20240515");
  const std::string loja = Temp.Path() + "loja/";
  fs::create_directories(loja);
  // LOJA.FDB is a copy of the data file, dumped by gbak into LOJA.FBK. notas.txt exists but is
  // neither an archive nor a dump.
  fs::copy_file(Tree.Dados(), loja + "LOJA.FDB");
  const ProcessResult gbak = RunTool("gbak", {"-b", loja + "LOJA.FDB", loja + "LOJA.FBK"});
  ASSERT_TRUE(gbak.Succeeded()) << gbak.StdErrTail;
  WriteFileText(loja + "notas.txt", "x");

  const std::string restoreRows =
      "SELECT COUNT(*) FROM TAREFA_AGENDAMENTO WHERE COMANDO STARTING WITH 'cmdBackupRestaurar'";
  // Each of the three is rejected with exit 1, empty stdout and a stderr line naming the file: a
  // missing zip, a missing dump, and a file that is no backup.
  for (const std::string& file : {Temp.Path() + "nenhum.zip", Temp.Path() + "nenhum.FBK", loja + "notas.txt"}) {
    const ProcessResult run = RunAt("2024-05-15 09:30:00", {"-RESTAURA", file, "DADOS", Temp.Path() + "x"});
    EXPECT_EQ(run.ExitCode, 1) << file;
    EXPECT_EQ(run.StdOut, "") << file;
    EXPECT_EQ(run.StdErrTail.rfind("TirselSvcBackup: restauração não agendada: ", 0), 0u) << run.StdErrTail;
    EXPECT_TRUE(Contains(run.StdErrTail, file)) << run.StdErrTail;
  }
  // None of the rejected calls wrote a restore row.
  EXPECT_EQ(Query(restoreRows), (Rows{{"0"}}));

  struct Case {
    std::string Moment;
    std::vector<std::string> Args;
    std::string Comando;
    // NULLs are read back as empty strings through COALESCE below, so "" stands for a NULL column.
    Rows Parametros;  // NOME, VSTRING, VINTEGER
    std::string Restored;
  };
  const std::string destino = Temp.Path() + "restaurado";
  // In the zip case the destination is given without "/", and LOCALFDB must store it with one,
  // with DADOS=1 and XML=0 by default. The dump case uses a lower-case "/restaura", "dados" and a
  // full file path, and stores no database parameter.
  const std::vector<Case> cases = {
      // An archive unpacked into a folder, given without its delimiter; DADOS by default.
      {"2024-05-15 10:00:00",
       {"-RESTAURA", weekday, destino},
       "cmdBackupRestaurarZip",
       {{"ARQUIVOZIP", weekday, ""}, {"DADOS", "", "1"}, {"LOCALFDB", destino + "/", ""}, {"XML", "", "0"}},
       destino + "/DADOS.FDB"},
      // A dump, its extension in any case, into one database file.
      {"2024-05-15 10:05:00",
       {"/restaura", loja + "LOJA.FBK", "dados", destino + "/LOJA.FDB"},
       "cmdBackupRestaurar",
       {{"ARQUIVOFBK", loja + "LOJA.FBK", ""}, {"ARQUIVOFDB", destino + "/LOJA.FDB", ""}},
       destino + "/LOJA.FDB"},
  };
  for (const Case& c : cases) {
    const std::string args = ::testing::PrintToString(c.Args);
    const ProcessResult run = RunAt(c.Moment, c.Args);
    EXPECT_EQ(run.ExitCode, 0) << args << run.StdOut << run.StdErrTail;
    const std::string queued = std::to_string(QueuedRow(run.StdOut, "Restauração agendada"));
    ASSERT_NE(queued, "0") << args << run.StdOut << run.StdErrTail;
    // The join also checks that the row hangs on a ttaBackup task.
    EXPECT_EQ(Query("SELECT agd.TIPO, agd.COMANDO, tar.TIPO FROM TAREFA_AGENDAMENTO agd JOIN TAREFA tar ON "
                    "tar.ID_TAREFA = agd.ID_TAREFA WHERE agd.ID_AGENDAMENTO = " + queued),
              (Rows{{"tagUnico", c.Comando, "ttaBackup"}}))
        << args;
    EXPECT_EQ(Query("SELECT NOME, COALESCE(VSTRING, ''), COALESCE(CAST(VINTEGER AS VARCHAR(11)), '') "
                    "FROM TAREFA_AGENDAMENTO_PARAMETRO WHERE ID_AGENDAMENTO = " + queued + " ORDER BY NOME"),
              c.Parametros)
        << args;
    // Rows come sorted by NOME, so the restored path is row 1 (ARQUIVOFDB) for a dump and row 2
    // (LOCALFDB) for a zip. Example: ARQUIVOZIP, DADOS, LOCALFDB, XML gives [2][1] = destino +
    // "/".
    EXPECT_TRUE(Contains(run.StdOut, "Agendamento " + queued + ": executado, restaurado em " +
                                         c.Parametros[c.Comando == "cmdBackupRestaurar" ? 1 : 2][1] +
                                         "\nTirselSvcBackup -RESTAURA: OK\nLog: "))
        << args << run.StdOut;
    ASSERT_TRUE(fs::is_regular_file(c.Restored)) << args << Log("20240515");
    ExpectSameStableRows(c.Restored);
  }
}

}  // namespace

namespace {

// The restore drill rides on the ticks the schedule leaves idle, never on one that ran a
// row, and only while BackupVerificar allows it; -STATUS then reports it.
TEST_F(ServiceStatusTest, TheFirstIdleTickDrillsTheNewArchiveAndStatusReportsTheDrill) {
  // This tick runs the daily backup, which leaves one verification row pending: empty RESULTADO
  // and 0 TENTATIVAS.
  Tick("2024-05-15 10:00:00");
  const Rows made = Query("SELECT ID_BACKUP, ARQUIVO, RESULTADO, TENTATIVAS FROM SYSTEM_BACKUP_VERIFICACAO");
  ASSERT_EQ(made.size(), 1u) << Log("20240515");
  const std::string id = made[0][0], archive = made[0][1];
  EXPECT_EQ(made[0], (std::vector<std::string>{id, archive, "", "0"}));
  // The log must show no drill on the tick that ran the backup.
  EXPECT_FALSE(Contains(Log("20240515"), "DataTarefa.VerificaBackupPendente:")) << "the backup's tick ran no drill";
  EXPECT_TRUE(Contains(RunAt("2024-05-15 10:00:30", {"-STATUS"}).StdOut,
                       "\nÚltima verificação de restauração: nenhuma\n"));
  EXPECT_TRUE(Json("2024-05-15 10:00:30")["lastVerification"].is_null());

  // With BackupVerificar at 0, an idle tick leaves the pending row untouched.
  Parametro("BackupVerificar", "0");
  Tick("2024-05-15 10:01:00");
  EXPECT_EQ(Query("SELECT RESULTADO, TENTATIVAS FROM SYSTEM_BACKUP_VERIFICACAO"), (Rows{{"", "0"}}));

  Parametro("BackupVerificar", "1");
  // With it back at 1, the next idle tick drills. RESULTADO "1" marks success, and the table and
  // row counts must be positive.
  Tick("2024-05-15 10:02:00");
  const Rows drilled = Query("SELECT RESULTADO, TENTATIVAS, TABELAS, REGISTROS FROM SYSTEM_BACKUP_VERIFICACAO");
  ASSERT_EQ(drilled.size(), 1u);
  ASSERT_EQ(drilled[0][0], "1") << Log("20240515");
  const std::string tables = drilled[0][2], rows = drilled[0][3];
  EXPECT_GT(std::stoi(tables), 0);
  EXPECT_GT(std::stoll(rows), 0);
  // This log line shows that the drilling tick had no scheduled row to run.
  EXPECT_TRUE(Contains(Log("20240515"), "-Nenhuma tarefa pendente para execução;"));

  const std::string text = RunAt("2024-05-15 10:03:00", {"-STATUS"}).StdOut;
  EXPECT_TRUE(Contains(text, "\nÚltima verificação de restauração: 15/05/2024 10:02:"));
  // The text line joins the backup id, the archive path and both counts taken from the
  // verification row.
  EXPECT_TRUE(Contains(text, ", backup " + id + " (" + archive + "): OK, " + tables + " tabelas, " + rows +
                                 " registros\n"))
      << text;
  const json drill = Json("2024-05-15 10:03:00")["lastVerification"];
  EXPECT_EQ(drill["backupId"], std::stoi(id));
  EXPECT_EQ(drill["path"], archive);
  EXPECT_EQ(drill["result"], "ok");
  EXPECT_EQ(drill["tables"], std::stoi(tables));
  EXPECT_EQ(drill["rows"], std::stoll(rows));
  EXPECT_TRUE(drill["message"].is_null());
  // The JSON time is ISO-formatted and checked only down to the minute.
  EXPECT_EQ(drill["time"].get<std::string>().rfind("2024-05-15T10:02:", 0), 0u) << drill;
}

}  // namespace
