#include "support/ServiceRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "FirebirdDatabase.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "support/BuildPaths.h"
#include "support/Faketime.h"

ServiceRun::ServiceRun() {
  demo::InstallTreeOptions options;
  options.Binario = TIRSEL_SERVICE_BINARY;
  options.Arquivador = TIRSEL_RAR_BINARY;
  options.Tarefa = TIRSEL_TAREFA_BINARY;
  options.PastaModelos = TIRSEL_DATABASE_TEMPLATES;
  Tree = demo::BuildInstallTree(Temp.Path() + "Tirsel/Mercatil", options);
  std::filesystem::create_directories(Documents());
}

ProcessResult ServiceRun::Run(const std::string& moment, const std::string& switchText) {
  return RunProgram(Tree.Executavel, moment, {switchText});
}

std::string ServiceRun::PresentMoment() { return FormatDateTime("yyyy-MM-dd hh:mm:ss", Now()); }

ProcessResult ServiceRun::RunTarefa(const std::string& moment, const std::string& switchText) {
  return RunProgram(Tree.Tarefa, moment, {switchText});
}

ProcessResult ServiceRun::RunTarefa(const std::string& moment, const std::vector<std::string>& switches) {
  return RunProgram(Tree.Tarefa, moment, switches);
}

ProcessResult ServiceRun::RunProgram(const std::string& program, const std::string& moment,
                                     const std::vector<std::string>& arguments) {
  ProcessRequest request;
  request.Program = program;
  request.Arguments = arguments;
  request.Environment = FaketimeEnvironment("@" + moment, "verify_asan_link_order=0:detect_leaks=0");
  request.Environment.insert(request.Environment.end(), {{"TZ", "America/Sao_Paulo"},
                                                         {"HOME", Temp.Path() + "home"},
                                                         {"XDG_DOCUMENTS_DIR", Documents()}});
  request.CaptureStdOut = true;
  return RunProcess(request);
}

void ServiceRun::Tick(const std::string& moment) {
  const ProcessResult run = Run(moment);
  ASSERT_TRUE(run.Succeeded()) << "exit " << run.ExitCode << ", signal " << run.Signal << ": " << run.Error
                               << run.StdErrTail << run.StdOut.substr(run.StdOut.size() > 4096 ? run.StdOut.size() - 4096 : 0);
}

Rows ServiceRun::Query(const std::string& select) const { return demo::QueryRows(Tree.Dados(), select); }

void ServiceRun::Execute(const std::string& script) const { demo::RunScript(Tree.Dados(), script); }

void ServiceRun::Parametro(const std::string& nome, const std::string& valor) const {
  Execute("UPDATE OR INSERT INTO CONFIG_PARAMETRO (ID_PARAMETRO, PARAMETRO, VALOR, DESCRICAO) VALUES (-1, '" + nome +
          "', '" + valor + "', '" + nome + "') MATCHING (PARAMETRO);");
}

void ServiceRun::ExpectSameStableRows(const std::string& database) const {
  for (const char* table : {"PESSOAS", "CIDADES", "EMITENTES", "CONFIG_BACKUP", "CONFIG_MAIL", "PESSOA_FONES"}) {
    const std::string select = std::string("SELECT * FROM ") + table + " ORDER BY 1";
    EXPECT_EQ(demo::QueryRows(database, select), Query(select)) << table;
  }
}

std::string ServiceRun::Log(const std::string& day) const {
  return ReadFileText(Tree.PastaPrograma + "Log/TirselSvcBackup" + day + ".log");
}

std::string ServiceRun::LogTarefa(const std::string& day) const {
  return ReadFileText(Tree.PastaPrograma + "Log/TirselTarefa" + day + ".log");
}

pid_t ServiceRun::Start(const std::string& fakeClock, const std::string& switchText) {
  const std::string output = Temp.Path() + "saida.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    setenv("TZ", "America/Sao_Paulo", 1);
    setenv("HOME", (Temp.Path() + "home").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", Documents().c_str(), 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    setenv("NO_FAKE_STAT", "1", 1);
    // Preloaded directly rather than through the faketime command, so that signals sent
    // to this process reach the service itself.
    setenv("LD_PRELOAD", "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", 1);
    setenv("FAKETIME", fakeClock.c_str(), 1);
    execl(Tree.Executavel.c_str(), Tree.Executavel.c_str(), switchText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

bool ServiceRun::WaitForLog(const std::string& day, const std::string& text, int seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Log(day).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int ServiceRun::WaitForExit(pid_t pid, int seconds) const {
  for (int i = 0; i < seconds * 50; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}
