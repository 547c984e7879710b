// The operator's command line through the built service: what it prints, its exit
// status, and that a mistyped line starts nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ServiceRun.h"
#include "runtime/Versao.h"
#include "support/Faketime.h"
#include "support/SmtpServer.h"

namespace fs = std::filesystem;

namespace {

// Splits captured output at newlines. A final newline adds no empty line, while a last line
// without one is still kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the built binary directly with chosen arguments and reads the tree's database through the
// ServiceRun helpers to see what each command changed.
class ServiceCommandLineTest : public ServiceRun {
 protected:
  // The service with these arguments, on the tree's day 2024-05-15.
  ProcessResult RunArgs(const std::vector<std::string>& arguments) const {
    ProcessRequest request;
    request.Program = Tree.Executavel;
    request.Arguments = arguments;
    // The faked clock fixes the day. The sanitizer options turn off leak reports, which would
    // otherwise add text to the stderr that several cases compare exactly.
    request.Environment = FaketimeEnvironment("@2024-05-15 10:00:00", "verify_asan_link_order=0:detect_leaks=0");
    // HOME and the documents folder point inside the test's temporary tree, so the real user's
    // folders are neither read nor written.
    request.Environment.insert(request.Environment.end(), {{"TZ", "America/Sao_Paulo"},
                                                           {"HOME", Temp.Path() + "home"},
                                                           {"XDG_DOCUMENTS_DIR", Documents()}});
    request.CaptureStdOut = true;
    return RunProcess(request);
  }
  // Reads the stored value straight from CONFIG_PARAMETRO. "<nenhum>" tells a missing row apart
  // from an empty value.
  std::string Valor(const std::string& nome) const {
    const Rows rows = Query("SELECT VALOR FROM CONFIG_PARAMETRO WHERE PARAMETRO = '" + nome + "'");
    return rows.empty() ? "<nenhum>" : rows[0][0];
  }
};

// Help and version go to stdout with exit 0. Every mistake goes to stderr with exit 2 and the
// usage text. In each case the other stream must stay empty.
TEST_F(ServiceCommandLineTest, HelpAndVersionPrintAndAMistypedLineEndsWithUsageStartingNothing) {
  struct Case {
    std::vector<std::string> Args;
    int Exit;
    bool OnStdOut;
    std::string Starts;
  };
  const std::string version = std::string("TirselSvcBackup ") + VersaoCompilada() + "\n";
  const std::string usage = "Uso: TirselSvcBackup [";
  // Each mistyped line carries ONCE as well: were it obeyed, the run would make a log.
  const std::vector<Case> cases = {
      {{"-HELP"}, 0, true, "Uso: TirselSvcBackup [opção]"},
      {{"--help"}, 0, true, "Uso: TirselSvcBackup [opção]"},
      {{"/?"}, 0, true, "Uso: TirselSvcBackup [opção]"},
      {{"-h"}, 0, true, "Uso: TirselSvcBackup [opção]"},
      {{"-VERSION"}, 0, true, version},
      {{"--version"}, 0, true, version},
      {{"-ONCE", "-x"}, 2, false, "TirselSvcBackup: argumento desconhecido: -x\n" + usage},
      {{"stray", "-ONCE"}, 2, false, "TirselSvcBackup: argumento desconhecido: stray\n" + usage},
      {{"-ONCE", "--once"}, 2, false, "TirselSvcBackup: argumento desconhecido: --once\n" + usage},
      {{"-ONCE", "-PARAMETRO"}, 2, false, "TirselSvcBackup: falta o valor de -PARAMETRO\n" + usage},
      {{"-ONCE", "-RESTAURA"}, 2, false, "TirselSvcBackup: falta o valor de -RESTAURA\n" + usage},
      {{"-ONCE", "-json"}, 2, false, "TirselSvcBackup: argumento desconhecido: -json\n" + usage},
  };
  for (const Case& c : cases) {
    const std::string args = ::testing::PrintToString(c.Args);
    const ProcessResult run = RunArgs(c.Args);
    EXPECT_EQ(run.ExitCode, c.Exit) << args;
    const std::string& shown = c.OnStdOut ? run.StdOut : run.StdErrTail;
    const std::string& silent = c.OnStdOut ? run.StdErrTail : run.StdOut;
    // rfind from position 0 is a starts-with test.
    EXPECT_EQ(shown.rfind(c.Starts, 0), 0u) << args << ": " << shown;
    EXPECT_EQ(silent, "") << args;
  }
  // No log folder, pid file or schedule row means no case got as far as running, including the
  // mistyped ones that carry -ONCE.
  EXPECT_FALSE(fs::exists(Tree.PastaPrograma + "Log")) << Log("20240515");
  EXPECT_FALSE(fs::exists(Tree.PastaPrograma + "TirselSvcBackup.pid"));
  EXPECT_TRUE(Query("SELECT 1 FROM TAREFA_AGENDAMENTO").empty());

  // The lowercase -help works too. Each option word must begin exactly one help line, after two
  // spaces and before a space. So the -PARAMETRO <nome>=<valor> line does not also count for
  // -PARAMETRO <nome>, because "=" follows there instead of a space.
  const std::vector<std::string> help = Lines(RunArgs({"-help"}).StdOut);
  for (const char* word : {"-HELP", "-VERSION", "-INSTALL", "-UNINSTALL", "-SILENT", "-ROOT=<pasta>", "-PAUSE",
                           "-CONTINUE", "-PARAMETRO <nome>", "-PARAMETRO <nome>=<valor>", "-PARAMETROS", "-EMAILTESTE",
                           "-STATUS [-JSON]", "-BACKUP", "-RESTAURA", "-FOREGROUND", "-ONCE"})
    EXPECT_EQ(std::count_if(help.begin(), help.end(),
                            [&](const std::string& line) {
                              return line.rfind(std::string("  ") + word + " ", 0) == 0;
                            }),
              1)
        << word;
}

TEST_F(ServiceCommandLineTest, ParametroReadsAndSetsAParameterAndParametrosListsThemAllWithSecretsMasked) {
  Parametro("EmailSenha", "s3nha-da-loja");
  Parametro("BackupModo", "1");

  ProcessResult run = RunArgs({"-PARAMETRO", "BackupModo"});
  EXPECT_EQ(run.ExitCode, 0) << run.StdErrTail;
  EXPECT_EQ(run.StdOut, "1\n");

  // The slash prefix and lowercase are accepted as well, and a set prints the value now stored.
  run = RunArgs({"/parametro", "BackupModo=0"});
  EXPECT_EQ(run.ExitCode, 0) << run.StdErrTail;
  EXPECT_EQ(run.StdOut, "0\n");
  EXPECT_EQ(Valor("BackupModo"), "0");

  run = RunArgs({"-PARAMETRO", "BackupRestauraPastas=/mnt/backup;/srv/x"});
  EXPECT_EQ(run.StdOut, "/mnt/backup;/srv/x\n");
  EXPECT_EQ(Valor("BackupRestauraPastas"), "/mnt/backup;/srv/x");

  // Read or set, a secret's value never reaches the terminal.
  run = RunArgs({"-PARAMETRO", "EmailSenha"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.StdOut, "***\n");
  run = RunArgs({"-PARAMETRO", "TirselBackupRdwTOKEN=tk-123"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.StdOut, "***\n");
  EXPECT_EQ(Valor("TirselBackupRdwTOKEN"), "tk-123");

  run = RunArgs({"-PARAMETROS"});
  EXPECT_EQ(run.ExitCode, 0) << run.StdErrTail;
  const std::vector<std::string> lines = Lines(run.StdOut);
  // One line per stored parameter, sorted, in the form name = value.
  EXPECT_EQ(lines.size(), Query("SELECT 1 FROM CONFIG_PARAMETRO").size());
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << run.StdOut;
  for (const char* line : {"BackupModo = 0", "EmailSenha = ***", "TirselBackupRdwTOKEN = ***",
                           "BackupRestauraPastas = /mnt/backup;/srv/x"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << run.StdOut;
  EXPECT_EQ(run.StdOut.find("s3nha"), std::string::npos);
  EXPECT_EQ(run.StdOut.find("tk-123"), std::string::npos);

  // Reading a parameter that does not exist must not create it, as the store's reads do.
  run = RunArgs({"-PARAMETRO", "NaoExiste"});
  // An unknown name fails with exit 1 and an exact stderr message, and Valor confirms that no row
  // was made.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.StdOut, "");
  EXPECT_EQ(run.StdErrTail, "TirselSvcBackup: parâmetro não encontrado: NaoExiste\n");
  EXPECT_EQ(Valor("NaoExiste"), "<nenhum>");

  // A 101-character value is refused with exit 1, and the previous value 0 stays.
  run = RunArgs({"-PARAMETRO", "BackupModo=" + std::string(101, '9')});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.StdErrTail.find("parâmetro BackupModo não gravado"), std::string::npos) << run.StdErrTail;
  EXPECT_EQ(Valor("BackupModo"), "0");
}

TEST_F(ServiceCommandLineTest, TheDatabaseCommandsNameTheCauseWhenTheDatabaseCannotBeReached) {
  // With the data file gone, each database command exits 1, prints nothing on stdout, and names
  // the cause with the operating system's error text.
  fs::remove(Tree.Dados());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-PARAMETROS"}, {"-PARAMETRO", "BackupModo"}, {"-PARAMETRO", "BackupModo=1"}, {"-EMAILTESTE", "a@b.com"}}) {
    const ProcessResult run = RunArgs(args);
    EXPECT_EQ(run.ExitCode, 1) << ::testing::PrintToString(args);
    EXPECT_EQ(run.StdOut, "");
    EXPECT_EQ(run.StdErrTail.rfind("TirselSvcBackup: banco de dados inacessível: ", 0), 0u) << run.StdErrTail;
    EXPECT_NE(run.StdErrTail.find("No such file or directory"), std::string::npos) << run.StdErrTail;
  }
}

TEST_F(ServiceCommandLineTest, EmailTesteFailsClearlyWithoutAnAccountOrAServer) {
  // The demo's account points at a port where nothing listens.
  ProcessResult run = RunArgs({"-EMAILTESTE", "dono@loja.com.br"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.StdOut, "");
  EXPECT_EQ(run.StdErrTail.rfind("TirselSvcBackup: email de teste não enviado: ", 0), 0u) << run.StdErrTail;
  // The message names the account's port, 2525, where nothing listens.
  EXPECT_NE(run.StdErrTail.find("2525"), std::string::npos) << run.StdErrTail;

  // With no account row at all, the message says so exactly instead of attempting a connection.
  Execute("DELETE FROM CONFIG_MAIL;");
  run = RunArgs({"-EMAILTESTE", "dono@loja.com.br"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.StdErrTail,
            "TirselSvcBackup: email de teste não enviado: a conta de email da loja (CONFIG_MAIL) não tem servidor\n");
}

TEST_F(ServiceCommandLineTest, EmailTesteSendsThroughTheShopsAccount) {
  SmtpServer& server = SmtpServer::Shared();
  // Plain listener with login: under the faked 2024 clock the test CA is not valid yet.
  Execute("UPDATE CONFIG_MAIL SET HOST = '127.0.0.1', PORT = " + std::to_string(server.PlainPort()) +
          ", USERNAME = '" + SmtpServer::User() + "', FPASSWORD = '" + SmtpServer::Password() +
          "', SET_SSL = 0, SET_TLS = 0;");
  const ProcessResult run = RunArgs({"-EMAILTESTE", "dono@loja.com.br"});
  EXPECT_EQ(run.ExitCode, 0) << run.StdErrTail;
  EXPECT_EQ(run.StdOut, "Email de teste enviado para dono@loja.com.br por 127.0.0.1:" +
                            std::to_string(server.PlainPort()) + "\n");
  // WaitForSubject is given an empty subject, and the mail is then identified by its recipient.
  const std::string got = server.WaitForSubject("");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(SmtpServer::Field(got, "rcpt_tos"), "dono@loja.com.br");
}

// The running service sees a parameter set from the command line at its next tick.
TEST_F(ServiceCommandLineTest, AParameterSetWhileTheServiceRunsCountsFromItsNextTick) {
  Parametro("BackupModo", "0");
  // The service runs in the foreground on a faked clock until the SIGTERM below.
  const pid_t pid = Start("@2024-05-15 10:00:00 x30", "-FOREGROUND");
  // Waits until the log shows automatic backup off, so the change that follows is one the service
  // has not seen yet.
  const bool read = WaitForLog("20240515", "-Backup automático desativado;");
  // A tick's engine holds a local database while it runs: the set waits for a gap.
  ProcessResult run;
  // Retries up to 20 times while the set fails, since a running tick may hold the database. The
  // loop is skipped if the first log line never appeared.
  for (int attempt = 0; read && attempt < 20 && run.ExitCode != 0; ++attempt)
    run = RunArgs({"-PARAMETRO", "BackupModo=1"});
  // The log line about the parameter check is the sign that the running service saw the new value.
  const bool seen = run.ExitCode == 0 && WaitForLog("20240515", "-Verifica: Parâmetro;", 20);
  // The process is stopped before any ASSERT, so a failed step cannot leave the service running
  // after the test.
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, 60), 0);
  ASSERT_TRUE(read) << Log("20240515");
  ASSERT_EQ(run.ExitCode, 0) << run.StdErrTail;
  EXPECT_TRUE(seen) << Log("20240515");
}

}  // namespace
