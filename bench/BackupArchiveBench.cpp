// How long a backup of a retail-sized database takes and how much memory and disk it
// needs, against the established way: gbak -b, then Info-ZIP zip -6 of the dump.
//
//   bench_backup_archive CACHE [--sales N] [--rounds N]
//       Builds CACHE/DADOS.FDB once (a few minutes), then in one run times gbak -b of it
//       to a file, zip -6 of the dump, the built-in archive writer on the same dump with
//       each Deflate engine (zlib primed chunks, libdeflate independent chunks), and the
//       service's streamed backup (gbak -b to stdout piped into the archive, staged and
//       published as the backup command does; the dump file is gone by then). Prints the
//       figures with the targets: streamed backup at most 1.2 × gbak -b alone, archive at
//       most 2% larger than zip -6's, peak memory under 64 MiB, peak extra disk the
//       archive alone. With several rounds each step keeps its fastest time.
//   bench_backup_archive --zip64-check FOLDER
//       Archives a 5 GiB sparse file, 4.25 GiB of random bytes and a small file (archive
//       and entries over 4 GiB), then has unzip, 7z and libzip read every byte back.
//
// Firebird and the writer run in child processes, so each peak memory figure is the
// child's own (see ChildRun.h).

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ChildRun.h"
#include "DatabaseDefaults.h"
#include "RetailDatabase.h"
#include "StreamedBackup.h"
#include "Zip64Check.h"
#include "archive/ZipArchiveWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGbak = "/usr/bin/gbak";

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

double MiB(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }


// Child: writes one archive and leaves its peak memory in statsPath.
//   --write-archive ARCHIVE STATS WORKERS LEVEL zlib|libdeflate FILE...
int WriteArchiveChild(int argc, char** argv) {
  if (argc < 8) return 2;
  ZipOptions options;
  options.Workers = static_cast<unsigned>(std::atoi(argv[4]));
  options.Level = std::atoi(argv[5]);
  options.Engine = std::string(argv[6]) == "zlib" ? ParallelDeflate::Engine::Zlib : ParallelDeflate::Engine::Libdeflate;
  const std::vector<std::string> files(argv + 7, argv + argc);
  std::string error;
  if (!WriteZipArchive(argv[2], files, error, options)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ofstream(argv[3]) << bench::PeakKiB() << "\n";
  return 0;
}

struct Row {
  Row(std::string step, bench::ChildMeasure measure) : Step(std::move(step)), Measure(measure) {}
  std::string Step;
  bench::ChildMeasure Measure;
  std::uintmax_t OutputBytes = 0;
  std::uintmax_t PeakDiskBytes = 0;  // the streamed backup's peak of files in its folders
  bench::StreamedFigures Streamed;
};

void PrintRow(const Row& row, std::uintmax_t zipBytes) {
  std::printf("%-26s %8.2f %8.2f %10.1f %12.1f", row.Step.c_str(), row.Measure.Seconds, row.Measure.CpuSeconds,
              row.Measure.PeakMiB, MiB(row.OutputBytes));
  if (zipBytes > 0)
    std::printf(" %9.2f%%", 100.0 * static_cast<double>(row.OutputBytes) / static_cast<double>(zipBytes));
  std::printf("\n");
}

bench::ChildMeasure MeasureWriter(const std::string& archive, const std::string& dump, unsigned workers,
                                  const char* engine) {
  const std::string stats = archive + ".peak";
  bench::ChildMeasure measure =
      bench::RunMeasured({Self(), "--write-archive", archive, stats, std::to_string(workers), "6", engine, dump});
  std::ifstream in(stats);
  long peakKiB = 0;
  if (in >> peakKiB) measure.PeakMiB = static_cast<double>(peakKiB) / 1024.0;
  return measure;
}

void Require(const bench::ChildMeasure& measure, const std::string& what) {
  if (!measure.Succeeded) throw std::runtime_error(what + " failed");
}

// The disk the files under folder take (allocated blocks), temporaries included.
std::uintmax_t DiskUnder(const std::string& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat status {};
    if (lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode))
      total += static_cast<std::uintmax_t>(status.st_blocks) * 512;
  }
  return total;
}

// The service's streamed backup in a child, the disk its folder takes sampled meanwhile.
Row MeasureStreamed(const std::string& database, const std::string& run) {
  const std::string folder = run + "Semana/";
  const std::string staging = folder + "Terça/";
  fs::create_directories(staging);
  const std::string stats = run + "streamed.stats";
  std::atomic<bool> done{false};
  std::uintmax_t peak = 0;
  std::thread sampler([&] {
    while (!done) {
      peak = std::max(peak, DiskUnder(folder));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  Row row{"service backup, streamed",
          bench::RunMeasured({Self(), "--streamed-backup", database, staging, folder, "Terça", stats})};
  done = true;
  sampler.join();
  Require(row.Measure, "streamed backup");
  if (!bench::ReadStreamedFigures(stats, row.Streamed)) throw std::runtime_error("streamed backup left no figures");
  row.Measure.PeakMiB = row.Streamed.PeakMiB;
  row.OutputBytes = fs::file_size(folder + "Terça.zip");
  row.PeakDiskBytes = std::max(peak, DiskUnder(folder));
  return row;
}

// One round of the steps on a fresh dump; the archives are kept in run for checks. The
// streamed backup runs last, once the dump file is gone, as it has none.
std::vector<Row> MeasureSteps(const std::string& database, const std::string& run) {
  fs::remove_all(run);
  fs::create_directories(run);
  const std::string dump = run + "DADOS.FBK";
  std::vector<Row> rows;
  rows.push_back(
      {"gbak -b", bench::RunMeasured({kGbak, "-b", database, dump}, {{"ISC_USER", TIRSEL_DB_USER_DEFAULT},
                                                                     {"ISC_PASSWORD", TIRSEL_DB_PASSWORD_DEFAULT}})});
  Require(rows.back().Measure, "gbak");
  rows.back().OutputBytes = fs::file_size(dump);
  rows.push_back({"zip -6", bench::RunMeasured({"zip", "-6", "-j", "-q", run + "zip6.zip", dump})});
  Require(rows.back().Measure, "zip -6");
  rows.back().OutputBytes = fs::file_size(run + "zip6.zip");
  const unsigned cores = std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));
  for (const char* engine : {"zlib", "libdeflate"}) {
    const std::string archive = run + "writer-" + engine + ".zip";
    rows.push_back({std::string("writer ") + engine + ", " + std::to_string(cores) + " thr",
                    MeasureWriter(archive, dump, cores, engine)});
    Require(rows.back().Measure, std::string("archive writer ") + engine);
    rows.back().OutputBytes = fs::file_size(archive);
    fs::remove(archive);
  }
  fs::remove(dump);
  rows.push_back(MeasureStreamed(database, run));
  return rows;
}

// Other work on the machine only ever slows a step down, so with several rounds each
// step keeps its fastest one.
int Compare(const std::string& cache, int sales, int rounds) {
  fs::create_directories(cache);
  const std::string database = fs::absolute(cache).string() + "/DADOS.FDB";
  if (!fs::exists(database)) {
    std::printf("Building %s (once; later runs reuse it)\n", database.c_str());
    Require(bench::RunMeasured({Self(), "--generate", database, std::to_string(sales)}), "database generation");
  }
  const std::string run = fs::absolute(cache).string() + "/run/";
  std::printf("load average before: %s\n", bench::LoadAverages().c_str());
  std::vector<Row> rows = MeasureSteps(database, run);
  for (int round = 1; round < rounds; ++round) {
    const std::vector<Row> again = MeasureSteps(database, run);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (again[i].Measure.Seconds < rows[i].Measure.Seconds) rows[i] = again[i];
  }
  std::printf("load average after:  %s (%d round%s, fastest of each step)\n\n", bench::LoadAverages().c_str(), rounds,
              rounds == 1 ? "" : "s");

  const std::uintmax_t zipBytes = rows[1].OutputBytes;
  std::printf("%-26s %8s %8s %10s %12s %10s\n", "step", "wall s", "cpu s", "peak MiB", "output MiB", "vs zip -6");
  for (const Row& row : rows) PrintRow(row, row.Step == "gbak -b" ? 0 : zipBytes);

  const Row& gbak = rows[0];
  const Row& streamed = rows.back();
  const bench::StreamedFigures& f = streamed.Streamed;
  std::printf("\ndump %.1f MiB, database %.1f MiB, %ld cores\n", MiB(gbak.OutputBytes), MiB(fs::file_size(database)),
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("engines on the dump file: zlib %.2f cpu s, libdeflate %.2f cpu s; sizes %.2f%% and %.2f%% of zip -6\n",
              rows[2].Measure.CpuSeconds, rows[3].Measure.CpuSeconds,
              100.0 * static_cast<double>(rows[2].OutputBytes) / static_cast<double>(zipBytes),
              100.0 * static_cast<double>(rows[3].OutputBytes) / static_cast<double>(zipBytes));
  std::printf("streamed backup: gbak running %.2f s (gbak cpu %.2f s, backup process cpu %.2f s), "
              "then %.2f s to close, sync and publish\n",
              f.GbakSeconds, f.GbakCpuSeconds, f.OwnCpuSeconds, f.PublishSeconds);
  const double cpu = f.GbakCpuSeconds + f.OwnCpuSeconds;
  std::printf("  cpu %.2f s over %.2f s wall = %.2f of %ld cores busy; gbak alone %.2f s wall, %.2f cpu s\n", cpu,
              streamed.Measure.Seconds, cpu / streamed.Measure.Seconds, sysconf(_SC_NPROCESSORS_ONLN),
              gbak.Measure.Seconds, gbak.Measure.CpuSeconds);
  const double ratio = streamed.Measure.Seconds / gbak.Measure.Seconds;
  const double size = 100.0 * static_cast<double>(streamed.OutputBytes) / static_cast<double>(zipBytes);
  std::printf("\nstreamed backup  %7.2f s = %.2f x gbak -b alone (target <= 1.20) %s\n", streamed.Measure.Seconds,
              ratio, ratio <= 1.2 ? "PASS" : "FAIL");
  std::printf("archive size     %7.2f%% of zip -6 (target <= 102%%) %s\n", size, size <= 102.0 ? "PASS" : "FAIL");
  std::printf("backup peak      %7.1f MiB resident (target < 64) %s\n", f.PeakMiB, f.PeakMiB < 64 ? "PASS" : "FAIL");
  std::printf("peak extra disk  %7.1f MiB, archive %.1f MiB (target: the archive alone) %s\n",
              MiB(streamed.PeakDiskBytes), MiB(streamed.OutputBytes),
              streamed.PeakDiskBytes <= streamed.OutputBytes + (1u << 20) ? "PASS" : "FAIL");

  const std::string archive = run + "Semana/Terça.zip";
  const bench::ChildMeasure unzip = bench::RunMeasured({"unzip", "-t", "-qq", archive});
  const bench::ChildMeasure sevenZip = bench::RunMeasured({"7z", "t", "-bso0", archive});
  std::printf("unzip -t / 7z t of the streamed archive: %s / %s\n", unzip.Succeeded ? "OK" : "FAILED",
              sevenZip.Succeeded ? "OK" : "FAILED");
  fs::remove_all(run);
  return unzip.Succeeded && sevenZip.Succeeded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--write-archive") return WriteArchiveChild(argc, argv);
    if (mode == "--streamed-backup" && argc == 7)
      return bench::StreamedBackupChild(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (mode == "--generate" && argc == 4) {
      bench::RetailScale scale;
      scale.Sales = std::atoi(argv[3]);
      bench::EnsureRetailDatabase(argv[2], scale);
      return 0;
    }
    if (mode == "--zip64-check" && argc == 3) return bench::Zip64Check(argv[2], Self());
    if (argc >= 2 && mode.rfind("--", 0) != 0) {
      int sales = bench::RetailScale{}.Sales, rounds = 1;
      bool valid = argc % 2 == 0;
      for (int i = 2; valid && i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sales") {
          sales = std::atoi(argv[i + 1]);
        } else if (option == "--rounds") {
          rounds = std::max(1, std::atoi(argv[i + 1]));
        } else {
          valid = false;
        }
      }
      if (valid) return Compare(mode, sales, rounds);
    }
    std::fprintf(stderr,
                 "usage: %s CACHE [--sales N] [--rounds N]\n"
                 "       %s --zip64-check FOLDER\n",
                 argv[0], argv[0]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
