// How long the service's dump of a served database takes on the server computer while a
// shop program is attached, against gbak -b of the same file through the embedded engine
// with nothing attached.
//
//   bench_server_backup WORK [--rounds N]
//       Builds WORK/DADOS.FDB once (a few minutes) and an install tree in WORK/Tirsel/Mercatil
//       whose Base/DADOS.FDB is a copy of it with the demo shop added (also once). Each
//       round times gbak -b of that file with no server on it, then starts a Firebird
//       server, attaches a client over TCP with a transaction open, and times one tick of
//       the service (TirselSvcBackup -ONCE, real clock) running a due backup row of this
//       computer, gbak -b -se through the services manager and gbak -b over the network.
//       The service's dump step and its whole backup command are read from its log. Prints
//       the figures with the target: server route dump <= 1.2 x embedded gbak -b. With
//       several rounds each step keeps its fastest time.
//
// Servers of one installation share its lock files, so the server is only started while
// holding the lock the tests take for theirs. Firebird runs in child processes only.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "DatabaseDefaults.h"
#include "FirebirdDatabase.h"
#include "InstallTree.h"
#include "FirebirdServer.h"
#include "RetailDatabase.h"
#include "platform/ProcessRunner.h"
#include "session/db/TConnection.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGbak = "/usr/bin/gbak";
constexpr double kTarget = 1.2;

using Environment = std::vector<std::pair<std::string, std::string>>;

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

double MiB(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string ReadText(const std::string& path, std::uintmax_t from = 0) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The installation writes ISC_PASSWORD="..." into its password file.



// A process's CPU time and the bytes it passed through read and write calls (page cache
// included), from /proc.
struct ProcessUsage {
  double CpuSeconds = 0;
  std::uintmax_t ReadBytes = 0;
  std::uintmax_t WrittenBytes = 0;
};

ProcessUsage UsageOf(pid_t pid) {
  ProcessUsage usage;
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t commandEnd = stat.rfind(')');
  if (commandEnd != std::string::npos) {
    std::istringstream fields(stat.substr(commandEnd + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    // Fields from the state on: utime and stime are the 12th and 13th.
    if (values.size() > 12)
      usage.CpuSeconds = static_cast<double>(std::stoull(values[11]) + std::stoull(values[12])) /
                         static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string name; io >> name;) {
    std::uintmax_t value = 0;
    io >> value;
    if (name == "rchar:") usage.ReadBytes = value;
    if (name == "wchar:") usage.WrittenBytes = value;
  }
  return usage;
}

// The machine's CPU time so far, all cores summed: busy and waiting for I/O.
struct MachineCpu {
  double Busy = 0;
  double IoWait = 0;
};

MachineCpu MachineNow() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {static_cast<double>(user + nice + system + irq + softirq + steal) / tick, static_cast<double>(iowait) / tick};
}

// The Firebird server of a round, with the login its clients pass through the environment.
Environment Login(const demo::FirebirdServer& server) {
  return {{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", server.Password()}};
}

// Child: one of the shop's programs, attached through the server with a transaction open
// until its stdin closes. Says "ready" on stdout once attached.
int ClientChild(const std::string& address, const std::string& database) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const std::size_t slash = address.find('/');
  const char* password = std::getenv("ISC_PASSWORD");
  TConnection connection("Loja");
  connection.BeforeConnect = [&](TConnection& c) {
    c.Params().Clear();
    for (const std::string& line :
         {"Database=" + database, std::string("User_Name=SYSDBA"), std::string("Password=") + (password ? password : ""),
          std::string("Protocol=TCPIP"), "Server=" + address.substr(0, slash), "Port=" + address.substr(slash + 1)})
      c.Params().Add(line);
  };
  connection.StartTransaction();
  connection.Execute("SELECT COUNT(*) FROM PESSOAS");
  std::printf("ready\n");
  std::fflush(stdout);
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  connection.Close();
  return 0;
}

class AttachedClient {
 public:
  AttachedClient(const demo::FirebirdServer& server, const std::string& database) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string self = Self(), address = server.Address();
    FPid = fork();
    if (FPid == 0) {
      dup2(input[0], STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      setenv("ISC_USER", "SYSDBA", 1);
      setenv("ISC_PASSWORD", server.Password().c_str(), 1);
      execl(self.c_str(), self.c_str(), "--client", address.c_str(), database.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    FInput = input[1];
    pollfd ready{output[0], POLLIN, 0};
    char answer[16] = {};
    const bool attached = FPid > 0 && poll(&ready, 1, 60000) == 1 && read(output[0], answer, sizeof answer - 1) > 0 &&
                          std::string(answer).rfind("ready", 0) == 0;
    close(output[0]);
    if (!attached) {
      End();
      throw std::runtime_error("the client did not attach to " + address + ":" + database);
    }
  }
  ~AttachedClient() { End(); }
  AttachedClient(const AttachedClient&) = delete;
  AttachedClient& operator=(const AttachedClient&) = delete;

 private:
  void End() {
    if (FInput >= 0) close(FInput);
    FInput = -1;
    if (FPid <= 0) return;
    for (int i = 0; i < 200 && waitpid(FPid, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(FPid, nullptr, WNOHANG) == 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
    FPid = -1;
  }

  pid_t FPid = -1;
  int FInput = -1;
};

// SQL through a child, so this process never loads the engine.
std::string Sql(const std::string& mode, const std::string& database, const std::string& text,
                const Environment& login) {
  const ProcessResult result = RunProcess({Self(), {mode, database, text}, login, true});
  if (!result.Succeeded()) throw std::runtime_error(mode + " on " + database + " failed: " + result.StdErrTail);
  std::string out = result.StdOut;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Child: the copy of the generated database in the install tree, with the demo shop (its
// company and parameters) and no rows generated by the service itself (BackupModo 0), so
// a tick runs only the row the benchmark queues. Made once; later runs reuse it.
int PrepareChild(const std::string& cache, const std::string& root) {
  const std::string base = root + "/Base/";
  fs::create_directories(base);
  if (!fs::exists(base + "DADOS.FDB")) {
    std::printf("Copying %s into the install tree (once)\n", cache.c_str());
    std::fflush(stdout);
    const std::string partial = base + "DADOS.FDB.partial";
    fs::remove(partial);
    fs::copy_file(cache, partial);
    demo::RunScriptFile(partial, std::string(TIRSEL_DEMO_DATA_DIR) + "/DemoShop.sql");
    demo::RunScript(partial, "UPDATE CONFIG_PARAMETRO SET VALOR = '0' WHERE PARAMETRO = 'BackupModo';");
    fs::rename(partial, base + "DADOS.FDB");
  }
  demo::InstallTreeOptions options;
  options.Binario = TIRSEL_SERVICE_PATH;
  options.Arquivador = TIRSEL_RAR_PATH;
  demo::BuildInstallTree(root, options);
  return 0;
}

// Both databases of the tree through the server, with the server's login; readable by
// the owner only, as the service writes it.
void WriteConfig(const demo::InstallTree& tree, const demo::FirebirdServer& server) {
  std::string ini;
  for (const auto& [section, database] : {std::pair{"DADOS", tree.Dados()}, std::pair{"XML", tree.Xml()}})
    ini += std::string("[") + section + "]\nDatabase=" + database +
           "\nProtocol=TCPIP\nServer=127.0.0.1\nPort=" + std::to_string(server.Port()) +
           "\nUser_Name=SYSDBA\nPassword=" + server.Password() + "\n";
  const std::string path = tree.PastaPrograma + "Config.ini";
  std::ofstream(path, std::ios::trunc) << ini;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

// The sizes of the day logs, so a run's own lines are the bytes after them.
std::map<std::string, std::uintmax_t> LogSizes(const std::string& folder) {
  std::map<std::string, std::uintmax_t> sizes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) sizes[entry.path().string()] = entry.file_size(ec);
  return sizes;
}

std::string NewLogText(const std::string& folder, const std::map<std::string, std::uintmax_t>& before) {
  std::string text;
  for (const auto& [path, size] : LogSizes(folder)) {
    const auto old = before.find(path);
    text += ReadText(path, old == before.end() ? 0 : old->second);
  }
  return text;
}

// One log line: "15/05/2024 10:00:00.025: text", the moment in seconds.
struct LogLine {
  double Moment = 0;
  std::string Text;
};

std::vector<LogLine> ParseLog(const std::string& text) {
  std::vector<LogLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::tm tm{};
    int millis = 0;
    if (line.size() < 25 || std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d.%d", &tm.tm_mday, &tm.tm_mon, &tm.tm_year,
                                        &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis) != 7)
      continue;
    tm.tm_mon -= 1;
    tm.tm_year -= 1900;
    lines.push_back({static_cast<double>(timegm(&tm)) + millis / 1000.0, line.substr(25)});
  }
  return lines;
}

// The moment of the first line from index from on that starts with prefix, and its index.
std::optional<std::pair<double, std::size_t>> Find(const std::vector<LogLine>& lines, const std::string& prefix,
                                                   std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].Text.rfind(prefix, 0) == 0) return std::pair{lines[i].Moment, i};
  return std::nullopt;
}

// The span of an operation of DataBackup, from its entry line to its exit line.
std::optional<double> Span(const std::vector<LogLine>& lines, const std::string& method) {
  const auto entry = Find(lines, "DataBackup." + method + ":");
  if (!entry) return std::nullopt;
  const auto exit = Find(lines, "DataBackup." + method + ";", entry->second + 1);
  if (!exit) return std::nullopt;
  return exit->first - entry->first;
}

struct Row {
  std::string Path;
  double Seconds = 0;
  double ClientCpu = -1;  // the command and its children; -1 when not measured
  double ServerCpu = -1;
  double ServerReadMiB = -1;
  double ServerWrittenMiB = -1;
  double IoWait = -1;
  double MachineBusy = -1;
  bool Succeeded = true;
};

Row Required(Row row) {
  if (!row.Succeeded) throw std::runtime_error(row.Path + " failed");
  return row;
}

// A command timed with the server's and the machine's usage around it.
Row Measure(const std::string& path, const std::vector<std::string>& argv, const Environment& environment,
            pid_t server, bench::ChildMeasure* measured = nullptr) {
  const ProcessUsage serverBefore = server > 0 ? UsageOf(server) : ProcessUsage{};
  const MachineCpu machineBefore = MachineNow();
  const bench::ChildMeasure measure = bench::RunMeasured(argv, environment);
  const MachineCpu machineAfter = MachineNow();
  Row row{path, measure.Seconds, measure.CpuSeconds};
  row.Succeeded = measure.Succeeded;
  if (server > 0) {
    const ProcessUsage serverAfter = UsageOf(server);
    row.ServerCpu = serverAfter.CpuSeconds - serverBefore.CpuSeconds;
    row.ServerReadMiB = MiB(serverAfter.ReadBytes - serverBefore.ReadBytes);
    row.ServerWrittenMiB = MiB(serverAfter.WrittenBytes - serverBefore.WrittenBytes);
  }
  row.IoWait = machineAfter.IoWait - machineBefore.IoWait;
  row.MachineBusy = machineAfter.Busy - machineBefore.Busy;
  if (measured) *measured = measure;
  return row;
}

struct Round {
  std::vector<Row> Rows;            // embedded, service dump, -se, remote, command, tick
  std::vector<std::string> Detail;  // the dump step's parts, from the log
  std::uintmax_t DumpBytes = 0;
};

int RunService(const demo::InstallTree& tree, const std::string& work) {
  const ProcessResult result = RunProcess(
      {tree.Executavel, {"-ONCE"}, {{"HOME", work + "home"}, {"XDG_DOCUMENTS_DIR", work + "Documentos/"}}, false});
  return result.Succeeded() ? 0 : 1;
}

Round MeasureRound(const demo::InstallTree& tree, const std::string& work, int index) {
  const std::string run = work + "run/";
  fs::remove_all(run);
  fs::create_directories(run);
  fs::create_directories(work + "home");
  fs::create_directories(work + "Documentos");
  Round round;

  // The file alone: no server has it open.
  const std::string embedded = run + "embedded.fbk";
  round.Rows.push_back(Required(Measure("embedded gbak -b (idle file)", {kGbak, "-b", tree.Dados(), embedded},
                               {{"ISC_USER", TIRSEL_DB_USER_DEFAULT}, {"ISC_PASSWORD", TIRSEL_DB_PASSWORD_DEFAULT}}, 0)));
  round.DumpBytes = fs::file_size(embedded);
  fs::remove(embedded);

  demo::FirebirdServer server;
  if (!server.Problem().empty()) throw std::runtime_error(server.Problem());
  WriteConfig(tree, server);
  const std::string served = server.Address() + ":" + tree.Dados();
  std::string computer = Sql("--query", served, "SELECT MAX(ID_CONFIGEQUIP) FROM CONFIG_EQUIPAMENTO_PC", Login(server));
  if (computer.empty()) {
    // The first tick registers this computer.
    if (RunService(tree, work) != 0) throw std::runtime_error("the registering tick failed");
    computer = Sql("--query", served, "SELECT MAX(ID_CONFIGEQUIP) FROM CONFIG_EQUIPAMENTO_PC", Login(server));
    if (computer.empty()) throw std::runtime_error("the tick registered no computer");
  }
  AttachedClient client(server, tree.Dados());

  // A row of this computer, due a minute ago, dumping the data database into caixa.
  const std::string caixa = run + "Caixa";
  const std::string id = std::to_string(1000000 + (std::time(nullptr) - 1700000000) % 1000000000);
  Sql("--sql", served,
      "INSERT INTO TAREFA (ID_TAREFA, TIPO, NOME) SELECT -1, 'ttaBackup', 'Backup' FROM RDB$DATABASE "
      "WHERE NOT EXISTS (SELECT 1 FROM TAREFA WHERE TIPO = 'ttaBackup');"
      "INSERT INTO TAREFA_AGENDAMENTO (ID_AGENDAMENTO, ID_EQUIPAMENTO, ID_TAREFA, TIPO, COMANDO, AGENDAMENTO) "
      "SELECT " + id + ", " + computer + ", ID_TAREFA, 'tagUnico', 'cmdBackupExecutar', "
      "DATEADD(-1 MINUTE TO CURRENT_TIMESTAMP) FROM TAREFA WHERE TIPO = 'ttaBackup';"
      "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING, VINTEGER) "
      "VALUES (" + id + ", 'CAMINHO', '" + caixa + "', NULL);"
      "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING, VINTEGER) "
      "VALUES (" + id + ", 'ARQUIVO', 'Caixa', NULL);"
      "INSERT INTO TAREFA_AGENDAMENTO_PARAMETRO (ID_AGENDAMENTO, NOME, VSTRING, VINTEGER) "
      "VALUES (" + id + ", 'DADOS', NULL, 1);",
      Login(server));

  // The raw commands: the services manager writing beside the database as the service has
  // it do, and the remote route writing here. Every other round runs them before the tick,
  // so neither side always meets the freshly started server.
  Row service, remote;
  const auto MeasureRaw = [&] {
    const std::string beside = tree.PastaBase + "bench-se.fbk";
    fs::remove(beside);
    service = Required(Measure("gbak -b -se service_mgr",
                               {kGbak, "-b", "-se", server.Address() + ":service_mgr", tree.Dados(), beside},
                               Login(server), server.Pid()));
    fs::remove(beside);
    const std::string local = run + "remote.fbk";
    remote =
        Required(Measure("gbak -b over TCP (remote)", {kGbak, "-b", served, local}, Login(server), server.Pid()));
    fs::remove(local);
  };
  if (index % 2 == 1) MeasureRaw();

  const std::string logs = tree.PastaPrograma + "Log";
  const auto before = LogSizes(logs);
  Row tick = Measure("service tick (-ONCE, whole)", {tree.Executavel, "-ONCE"},
                     {{"HOME", work + "home"}, {"XDG_DOCUMENTS_DIR", work + "Documentos/"}}, server.Pid());
  const std::string logText = NewLogText(logs, before);
  if (!tick.Succeeded)
    throw std::runtime_error("the tick failed; its log ends:\n" +
                             logText.substr(logText.size() > 4000 ? logText.size() - 4000 : 0));
  const std::vector<LogLine> lines = ParseLog(logText);
  const std::string archive = caixa + "/Caixa.zip";
  if (!fs::exists(archive)) throw std::runtime_error("the tick made no archive " + archive);
  if (!Find(lines, "-GBak pelo serviço do servidor = " + server.Address() + ";"))
    throw std::runtime_error("the tick did not dump through the services manager");
  const auto dump = Span(lines, "GbakBackup");
  const auto command = Span(lines, "ComandoExecutaBackup");
  if (!dump || !command) throw std::runtime_error("the tick's log has no dump or backup command step");
  Row dumpRow{"service dump step (log)", *dump};
  // The dump step's parts: until gbak starts, gbak with the move into place, the check
  // and sync of the file.
  const auto entry = Find(lines, "DataBackup.GbakBackup:");
  const auto gbak = Find(lines, "-Executa: GBak;", entry->second);
  const auto check = Find(lines, "-Verifica: Arquivo FBK gerado;", entry->second);
  const auto exit = Find(lines, "DataBackup.GbakBackup;", entry->second);
  if (gbak && check && exit) {
    char text[200];
    std::snprintf(text, sizeof text, "dump step: %.2f s to gbak, %.2f s gbak -se + move, %.2f s check + sync + rename",
                  gbak->first - entry->first, check->first - gbak->first, exit->first - check->first);
    round.Detail.push_back(text);
  }
  Row commandRow{"service backup command", *command};
  std::printf("  archive %s: %.1f MiB\n", archive.c_str(), MiB(fs::file_size(archive)));

  if (index % 2 == 0) MeasureRaw();

  round.Rows.push_back(dumpRow);
  round.Rows.push_back(service);
  round.Rows.push_back(remote);
  round.Rows.push_back(commandRow);
  round.Rows.push_back(tick);
  std::printf("  round %d: embedded %.2f s, service dump %.2f s, -se %.2f s, remote %.2f s; load %s\n", index + 1,
              round.Rows[0].Seconds, dumpRow.Seconds, service.Seconds, remote.Seconds, bench::LoadAverages().c_str());
  std::fflush(stdout);
  return round;
}

void PrintFigure(double value, const char* format) {
  if (value < 0)
    std::printf(" %9s", "-");
  else
    std::printf(format, value);
}

int Compare(const std::string& folder, int rounds) {
  fs::create_directories(folder);
  const std::string work = fs::absolute(folder).lexically_normal().string() + "/";
  const std::string cache = work + "DADOS.FDB";
  if (!fs::exists(cache)) {
    std::printf("Building %s (once; later runs reuse it)\n", cache.c_str());
    std::fflush(stdout);
    if (!bench::RunMeasured({Self(), "--generate", cache}).Succeeded)
      throw std::runtime_error("database generation failed");
  }
  const std::string root = work + "Tirsel/Mercatil";
  if (!bench::RunMeasured({Self(), "--prepare", cache, root}).Succeeded)
    throw std::runtime_error("install tree failed");
  demo::InstallTree tree;
  tree.Root = root;
  tree.PastaPrograma = root + "/Servico/";
  tree.PastaBase = root + "/Base/";
  tree.Executavel = tree.PastaPrograma + "TirselSvcBackup";

  std::printf("load average before: %s\n", bench::LoadAverages().c_str());
  std::fflush(stdout);
  Round best = MeasureRound(tree, work, 0);
  for (int i = 1; i < rounds; ++i) {
    const Round again = MeasureRound(tree, work, i);
    for (std::size_t r = 0; r < best.Rows.size(); ++r)
      if (again.Rows[r].Seconds < best.Rows[r].Seconds) {
        best.Rows[r] = again.Rows[r];
        if (r == 1) best.Detail = again.Detail;
      }
  }
  std::printf("load average after:  %s (%d round%s, fastest of each step)\n\n", bench::LoadAverages().c_str(), rounds,
              rounds == 1 ? "" : "s");

  const double baseline = best.Rows[0].Seconds;
  std::printf("%-30s %9s %9s %9s %9s %9s %9s %9s %9s\n", "path", "wall s", "x embed",
              "cpu s", "srv cpu s", "srv rd MiB", "srv wr MiB", "iowait s", "busy s");
  for (const Row& row : best.Rows) {
    std::printf("%-30s %9.2f %9.2f", row.Path.c_str(), row.Seconds, row.Seconds / baseline);
    PrintFigure(row.ClientCpu, " %9.2f");
    PrintFigure(row.ServerCpu, " %9.2f");
    PrintFigure(row.ServerReadMiB, " %9.0f");
    PrintFigure(row.ServerWrittenMiB, " %9.0f");
    PrintFigure(row.IoWait, " %9.2f");
    PrintFigure(row.MachineBusy, " %9.2f");
    std::printf("\n");
  }
  std::printf("\nAll but the first with a client attached through the server, a transaction open.\n"
              "cpu s: the command and its children; srv: the server process (rd/wr: bytes through read and\n"
              "write calls, page cache included); iowait and busy: the whole machine, %ld cores summed.\n"
              "The log's steps have no usage of their own; theirs is in the tick's.\n",
              sysconf(_SC_NPROCESSORS_ONLN));
  for (const std::string& line : best.Detail) std::printf("%s\n", line.c_str());
  std::printf("dump %.1f MiB, database %.1f MiB\n\n", MiB(best.DumpBytes), MiB(fs::file_size(tree.Dados())));
  const double ratio = best.Rows[1].Seconds / baseline;
  std::printf("server route dump <= %.1f x embedded gbak -b: %.2f x %s\n", kTarget, ratio,
              ratio <= kTarget ? "PASS" : "FAIL");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--generate" && argc == 3) {
      bench::EnsureRetailDatabase(argv[2]);
      return 0;
    }
    if (mode == "--prepare" && argc == 4) return PrepareChild(argv[2], argv[3]);
    if (mode == "--client" && argc == 4) return ClientChild(argv[2], argv[3]);
    if (mode == "--sql" && argc == 4) {
      demo::RunScript(argv[2], argv[3]);
      return 0;
    }
    if (mode == "--query" && argc == 4) {
      for (const auto& row : demo::QueryRows(argv[2], argv[3])) {
        for (std::size_t i = 0; i < row.size(); ++i) std::printf("%s%s", i ? "\t" : "", row[i].c_str());
        std::printf("\n");
      }
      return 0;
    }
    if (argc >= 2 && mode.rfind("--", 0) != 0) {
      int rounds = 1;
      bool valid = argc % 2 == 0;
      for (int i = 2; valid && i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--rounds")
          rounds = std::max(1, std::atoi(argv[i + 1]));
        else
          valid = false;
      }
      if (valid) return Compare(mode, rounds);
    }
    std::fprintf(stderr, "usage: %s WORK [--rounds N]\n", argv[0]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
