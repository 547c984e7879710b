// Time and peak memory of the cloud upload of a large dump, one volume per run, against
// the stand-in server (tools/cloudstub/cloudstub.py) on a free port of 127.0.0.1.
//
//   bench_cloud_upload FOLDER [--mib N] [--keep]
//       Writes FOLDER/DADOS.FBK (N MiB, default 1024, of pseudo-random bytes: incompressible,
//       so the worst case for volume count and time; building a real dump of this size
//       with gbak would take far too long), packs it into a backup archive in a fresh
//       install tree, records it in SYSTEM_BACKUP and runs the upload chain with
//       "BackupNuvemTamanho" = 40 the way the schedule does: the first run by the backup's
//       identifier (the dump copied into an archive of its own, split, last volume sent as part 0), then one run
//       per queued volume. Each run is its own process, so each figure is that part's
//       own: wall time, and peak memory as wait4 reports it (the process and the
//       archiver it starts). Target: peak below 3 × the volume size. At the end the dump
//       the server joined from the parts must equal DADOS.FBK byte for byte. A failed run
//       is repeated up to twice, as the schedule's attempts would. The service's log stays
//       in FOLDER/tree/Servico/Log/; the big files are removed unless --keep is given.
//       Exit status 0 when the chain completed, the dump matched and the target was met.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "StubProcess.h"
#include "FirebirdDatabase.h"
#include "InstallTree.h"
#include "archive/ZipArchiveWriter.h"
#include "backup/UnitBackup.Data.h"
#include "runtime/Folders.h"
#include "session/UnitDataBase.Utils.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"

namespace fs = std::filesystem;

namespace {

constexpr int VolumeMiB = 40;
// The demo shop's company, under whose tax number the stub files the parts.
constexpr const char* Cnpj = "34567891000184";
constexpr const char* Chain = "BackupNuvemBench";

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }
std::string StubScript() {
  return fs::path(std::string(TIRSEL_SCHEMA_DIR) + "/../tools/cloudstub/cloudstub.py").lexically_normal().string();
}

double MiB(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// A fixed xorshift stream: the same bytes on every run, incompressible for Deflate.
void WriteDump(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block((1 << 20) / sizeof(std::uint64_t));
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t written = 0; written < bytes;) {
    for (std::uint64_t& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const std::uint64_t size = std::min<std::uint64_t>(bytes - written, block.size() * sizeof(std::uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(size));
    written += size;
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
      return false;
  }
  return fa.eof() && fb.eof();
}

// --- children -------------------------------------------------------------------------

// The install tree's layout, as the children see it.
demo::InstallTree Tree(const std::string& folder) {
  demo::InstallTree tree;
  tree.Root = folder + "tree";
  tree.PastaPrograma = tree.Root + "/Servico/";
  tree.PastaBase = tree.Root + "/Base/";
  tree.Executavel = tree.PastaPrograma + "TirselSvcBackup";
  return tree;
}

// Child: install tree, backup archive of the dump, its SYSTEM_BACKUP row (identifier 1)
// and the upload's parameters pointing at the stub.
int SetupChild(const std::string& folder, const std::string& port) {
  demo::InstallTreeOptions options;
  options.Arquivador = TIRSEL_RAR_PATH;
  const demo::InstallTree tree = demo::BuildInstallTree(Tree(folder).Root, options);
  std::ofstream(tree.PastaPrograma + "Config.ini")
      << "[DADOS]\nDatabase=" << tree.Dados() << "\n[XML]\nDatabase=" << tree.Xml() << "\n";

  // The backup command's archive holds the dump as the entry DADOS.FBK; level 1 because
  // the archive is only the input here.
  const std::string arquivo = folder + "backup/" + Chain + ".zip";
  fs::create_directories(folder + "backup");
  ZipOptions zip;
  zip.Level = 1;
  std::string erro;
  if (!WriteZipArchive(arquivo, {folder + "DADOS.FBK"}, erro, zip)) throw std::runtime_error(erro);
  demo::RunScript(tree.Dados(), "INSERT INTO SYSTEM_BACKUP (ID_BACKUP, PATH, CHECK_BASE, DATAHORA) VALUES (1, '" +
                                    arquivo + "', 1, CURRENT_TIMESTAMP);");

  DefineExecutavel(tree.Executavel);
  TDataSession session;
  DataSession = &session;
  if (!session.SessionStart()) throw std::runtime_error("session did not start");
  for (const auto& [nome, valor] : {std::pair<std::string, std::string>{"TirselBackupRdwHost", "127.0.0.1"},
                                    {"TirselBackupRdwPorta", port},
                                    {"BackupNuvemTamanho", std::to_string(VolumeMiB)}})
    if (!session.Parametros().GravaParametro(nome, valor)) throw std::runtime_error("parameter " + nome);
  session.SessionStop();
  DataSession = nullptr;
  return 0;
}

// Child: one execution of the upload command, as the schedule runs it: by the backup's
// identifier ("1") or by a volume's path. Leaves in statsPath the result, the command's
// own seconds, this process's own peak (VmHWM, KiB) and the next volume queued.
int SendChild(const std::string& folder, const std::string& alvo, const std::string& statsPath) {
  DefineExecutavel(Tree(folder).Executavel);
  TDataSession session;
  DataSession = &session;
  if (!session.SessionStart()) throw std::runtime_error("session did not start");
  const auto start = std::chrono::steady_clock::now();
  bool ok;
  {
    TDataBackup backup(nullptr, &session);
    ok = alvo.find('/') == std::string::npos ? backup.ComandoEnviaBackupNuvem(std::stoi(alvo))
                                             : backup.ComandoEnviaBackupNuvem(alvo);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string proximo;
  const auto pendente = SelectSQL(session.ConDADOS,
                                  "SELECT FIRST 1 P.VSTRING FROM TAREFA_AGENDAMENTO A JOIN TAREFA_AGENDAMENTO_PARAMETRO P "
                                  "ON P.ID_AGENDAMENTO = A.ID_AGENDAMENTO WHERE A.COMANDO = 'cmdBackupEnviarNuvem' "
                                  "AND P.NOME = 'ARQUIVO' ORDER BY A.ID_AGENDAMENTO DESC");
  if (!pendente->IsEmpty()) proximo = pendente->FieldByName("VSTRING").AsString();
  session.SessionStop();
  DataSession = nullptr;
  std::ofstream(statsPath) << (ok ? 1 : 0) << "\n" << seconds << "\n" << StatusKiB("VmHWM:") << "\n" << proximo << "\n";
  return 0;
}

// --- the stub ----------------------------------------------------------------------------

class Stub {
 public:
  explicit Stub(const std::string& dir) : FDir(dir), FServer(StubScript(), dir) {}

  int Port() const { return FServer.Port(); }
  std::string ChainFolder() const { return FDir + Cnpj + "/" + Chain + "/"; }
  // The size the stub received in its last request, -1 when it logged none.
  long long LastSize() const {
    std::ifstream in(FDir + "requests.jsonl");
    std::string line, last;
    while (std::getline(in, line)) last = line;
    const auto at = last.find("\"size\": ");
    return at == std::string::npos ? -1 : std::atoll(last.c_str() + at + 8);
  }

 private:
  std::string FDir;
  bench::StubProcess FServer;
};

// --- the day's log ---------------------------------------------------------------------

// The service's log of the install tree: the newest daily file.
std::string LogPath(const std::string& folder) {
  std::string newest;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Tree(folder).PastaPrograma + "Log", ec))
    if (entry.path().extension() == ".log" && entry.path().string() > newest) newest = entry.path().string();
  return newest;
}

std::uintmax_t LogSize(const std::string& folder) {
  std::error_code ec;
  const std::string path = LogPath(folder);
  const std::uintmax_t size = path.empty() ? 0 : fs::file_size(path, ec);
  return ec ? 0 : size;
}

// Seconds between the steps of one run, from the moments its log lines carry
// ("dd/MM/yyyy hh:mm:ss.zzz: text"); negative where a step's line is missing.
struct Etapas {
  double Copia = -1, Divisao = -1, Envio = -1;
};

Etapas LeEtapas(const std::string& folder, std::uintmax_t desde) {
  std::ifstream in(LogPath(folder), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(desde));
  double preparo = -1, newDir = -1, arquivo = -1, envio = -1, retorno = -1;
  for (std::string line; std::getline(in, line);) {
    int d, mo, y, h, mi, se, ms;
    if (line.size() < 25 || std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d.%d", &d, &mo, &y, &h, &mi, &se, &ms) != 7)
      continue;
    const double t = d * 86400.0 + h * 3600.0 + mi * 60.0 + se + ms / 1000.0;
    std::string text = line.substr(25);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text == "-Prepara: Extração arquivo DADOS.FDB;") preparo = t;
    else if (text.rfind("-NewDir = ", 0) == 0) newDir = t;
    else if (text == "-Prepara: Arquivo;") arquivo = t;
    else if (text == "-Executa: Envio de requisição;") envio = t;
    else if (envio >= 0 && retorno < 0 && (text == "-Verifica: Mensagem de erro;" || text == "-Requisição não enviada;"))
      retorno = t;
  }
  const auto entre = [](double a, double b) { return a >= 0 && b >= a ? b - a : -1; };
  return {entre(preparo, newDir), entre(newDir, arquivo), entre(envio, retorno)};
}

// --- the run -------------------------------------------------------------------------

struct Parte {
  std::string Arquivo;
  long long Bytes = -1;
  bench::ChildMeasure Measure;
  double CommandSeconds = 0;
  Etapas Passos;
  double OwnPeakMiB = 0;
  bool Ok = false;
  int Tentativas = 0;
};

int Run(const std::string& folderArg, std::uint64_t mib, bool keep) {
  const std::string folder = fs::absolute(folderArg).string() + "/";
  fs::create_directories(folder);
  fs::remove_all(folder + "tree");
  fs::remove_all(folder + "stub");
  fs::remove_all(folder + "backup");
  const std::string dump = folder + "DADOS.FBK";
  const double volume = VolumeMiB;

  std::printf("dump: %llu MiB of pseudo-random bytes in DADOS.FBK (incompressible; not a gbak dump)\n",
              static_cast<unsigned long long>(mib));
  std::printf("volumes of %d MiB (BackupNuvemTamanho), stand-in server %s\n", VolumeMiB, StubScript().c_str());
  std::printf("load average before: %s\n", bench::LoadAverages().c_str());
  auto start = std::chrono::steady_clock::now();
  WriteDump(dump, mib << 20);
  std::printf("dump written in %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

  std::fflush(stdout);
  Stub stub(folder + "stub/");
  const bench::ChildMeasure setup = bench::RunMeasured({Self(), "--setup", folder, std::to_string(stub.Port())});
  if (!setup.Succeeded) throw std::runtime_error("set-up failed");
  std::printf("install tree, backup archive (level 1) and parameters in %.1f s\n", setup.Seconds);
  // A forked child starts with this process's resident set as its peak.
  std::printf("this process's resident set at the forks: %.1f MiB\n\n", StatusKiB("VmRSS:") / 1024.0);

  std::vector<Parte> partes;
  std::string alvo = "1";
  // The schedule retries a failed row; three attempts stand for that.
  while (!alvo.empty()) {
    Parte parte;
    parte.Arquivo = alvo;
    std::string proximo;
    while (!parte.Ok && parte.Tentativas < 3) {
      ++parte.Tentativas;
      const std::string stats = folder + "send.stats";
      fs::remove(stats);
      const std::uintmax_t inicioLog = LogSize(folder);
      parte.Measure = bench::RunMeasured({Self(), "--send", folder, alvo, stats});
      parte.Passos = LeEtapas(folder, inicioLog);
      std::ifstream in(stats);
      int ok = 0;
      long ownKiB = 0;
      in >> ok >> parte.CommandSeconds >> ownKiB;
      in.ignore();
      std::getline(in, proximo);
      parte.Ok = parte.Measure.Succeeded && ok == 1;
      parte.OwnPeakMiB = static_cast<double>(ownKiB) / 1024.0;
      parte.Bytes = stub.LastSize();
      if (!parte.Ok) std::printf("part %zu: attempt %d failed (see the log in %sServico/Log/)\n", partes.size(),
                                 parte.Tentativas, Tree(folder).Root.c_str());
    }
    const std::size_t n = partes.size();
    if (n == 0) {
      std::printf("wall: the whole run (process, session, command); command: the upload command alone;\n"
                  "request: from the request's start to its answer; peak: wait4's maximum resident set of the\n"
                  "run (the process and the archiver it starts); own: the process's own (VmHWM)\n\n");
      std::printf("%-4s %-26s %8s %8s %9s %9s %9s %5s\n", "part", "file", "MiB", "wall s", "command s", "request s",
                  "peak MiB", "own");
    }
    std::printf("%4zu %-26s %8.1f %8.2f %9.2f %9.2f %9.1f %5.1f%s\n", n,
                alvo == "1" ? "backup 1 -> last volume" : fs::path(alvo).filename().c_str(),
                MiB(static_cast<std::uintmax_t>(std::max(0LL, parte.Bytes))), parte.Measure.Seconds,
                parte.CommandSeconds, parte.Passos.Envio, parte.Measure.PeakMiB, parte.OwnPeakMiB,
                parte.Ok ? "" : "  FAILED");
    std::fflush(stdout);
    partes.push_back(parte);
    if (!parte.Ok) break;
    // Each accepted part queues the next one; the last queues nothing new.
    alvo = proximo.empty() || proximo == alvo ? "" : proximo;
  }

  double total = 0, maxPeak = 0, maxLater = 0;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    total += partes[i].Measure.Seconds;
    maxPeak = std::max(maxPeak, partes[i].Measure.PeakMiB);
    if (i > 0) maxLater = std::max(maxLater, partes[i].Measure.Seconds);
  }
  const bool all = !partes.empty() && partes.back().Ok;
  std::printf("\nload average after: %s\n", bench::LoadAverages().c_str());
  std::printf("parts sent       %zu (part 0 + %zu numbered)%s\n", partes.size(), partes.size() - 1,
              all ? "" : ", chain NOT complete");
  const Etapas& zero = partes[0].Passos;
  std::printf("part 0           %7.2f s: dump into its own ZIP %.2f, copy and split %.2f, request %.2f\n",
              partes[0].Measure.Seconds, zero.Copia, zero.Divisao, zero.Envio);
  if (partes.size() > 1)
    std::printf("later parts      %7.2f s on average, %.2f s at most\n",
                (total - partes[0].Measure.Seconds) / static_cast<double>(partes.size() - 1), maxLater);
  std::printf("whole chain      %7.2f s\n", total);
  std::printf("peak memory      %7.1f MiB at most (target < %.0f MiB = 3 x volume): %s\n", maxPeak, 3 * volume,
              maxPeak < 3 * volume ? "met" : "NOT met");

  // The stub joins the chain after answering its last part.
  const std::string chegou = stub.ChainFolder() + "DADOS.FBK";
  for (int i = 0; all && i < 1200 && !fs::exists(chegou); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool igual = all && fs::exists(chegou) && SameBytes(dump, chegou);
  std::printf("dump joined by the server equals DADOS.FBK: %s\n", igual ? "yes" : "NO");

  if (!keep) {
    std::error_code ec;
    fs::remove(dump, ec);
    fs::remove_all(folder + "backup", ec);
    fs::remove_all(Tree(folder).PastaPrograma + "Temp", ec);
    fs::remove_all(stub.ChainFolder(), ec);
  }
  return all && igual && maxPeak < 3 * volume ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--setup" && argc == 4) return SetupChild(std::string(argv[2]), argv[3]);
    if (mode == "--send" && argc == 5) return SendChild(argv[2], argv[3], argv[4]);
    if (argc >= 2 && mode.rfind("--", 0) != 0) {
      std::uint64_t mib = 1024;
      bool keep = false, valid = true;
      for (int i = 2; valid && i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--mib" && i + 1 < argc)
          mib = std::strtoull(argv[++i], nullptr, 10);
        else if (option == "--keep")
          keep = true;
        else
          valid = false;
      }
      if (valid && mib > 0) return Run(mode, mib, keep);
    }
    std::fprintf(stderr, "usage: %s FOLDER [--mib N] [--keep]\n", argv[0]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
