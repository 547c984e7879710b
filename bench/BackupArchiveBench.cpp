// How long a backup of a retail-sized database takes and how much memory its archive step
// needs, against the established way: gbak -b, then Info-ZIP zip -6 of the dump.
//
//   bench_backup_archive CACHE [--sales N] [--rounds N]
//       Builds CACHE/DADOS.FDB once (a few minutes), then in one run times gbak -b of it,
//       zip -6 of the dump and the built-in archive writer on the same dump, and prints
//       the figures with the targets (whole backup at most 0.7 × (gbak + zip -6), archive
//       at most 2% larger than zip -6's, peak memory under 64 MiB). With several rounds
//       each step keeps its fastest time.
//   bench_backup_archive --zip64-check FOLDER
//       Archives a 5 GiB sparse file, 4.25 GiB of random bytes and a small file (archive
//       and entries over 4 GiB), then has unzip, 7z and libzip read every byte back.
//
// Firebird and the writer run in child processes, so each peak memory figure is the
// child's own (see ChildRun.h).

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "DatabaseDefaults.h"
#include "RetailDatabase.h"
#include "Zip64Check.h"
#include "archive/ZipArchiveWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGbak = "/usr/bin/gbak";

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

double MiB(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The peak resident set of this process, from the kernel's own high-water mark.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Child: writes one archive and leaves its peak memory in statsPath.
int WriteArchiveChild(int argc, char** argv) {
  if (argc < 7) return 2;
  ZipOptions options;
  options.Workers = static_cast<unsigned>(std::atoi(argv[4]));
  options.Level = std::atoi(argv[5]);
  const std::vector<std::string> files(argv + 6, argv + argc);
  std::string error;
  if (!WriteZipArchive(argv[2], files, error, options)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ofstream(argv[3]) << PeakKiB() << "\n";
  return 0;
}

struct Row {
  std::string Step;
  bench::ChildMeasure Measure;
  std::uintmax_t OutputBytes = 0;
};

void PrintRow(const Row& row, std::uintmax_t zipBytes) {
  std::printf("%-22s %8.2f %8.2f %10.1f %12.1f", row.Step.c_str(), row.Measure.Seconds, row.Measure.CpuSeconds,
              row.Measure.PeakMiB, MiB(row.OutputBytes));
  if (zipBytes > 0)
    std::printf(" %9.2f%%", 100.0 * static_cast<double>(row.OutputBytes) / static_cast<double>(zipBytes));
  std::printf("\n");
}

bench::ChildMeasure MeasureWriter(const std::string& archive, const std::string& dump, unsigned workers) {
  const std::string stats = archive + ".peak";
  bench::ChildMeasure measure =
      bench::RunMeasured({Self(), "--write-archive", archive, stats, std::to_string(workers), "6", dump});
  std::ifstream in(stats);
  long peakKiB = 0;
  if (in >> peakKiB) measure.PeakMiB = static_cast<double>(peakKiB) / 1024.0;
  return measure;
}

void Require(const bench::ChildMeasure& measure, const std::string& what) {
  if (!measure.Succeeded) throw std::runtime_error(what + " failed");
}

// One round of the four steps on a fresh dump; the archives are kept in run for checks.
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
  rows.push_back({"writer, " + std::to_string(cores) + " threads", MeasureWriter(run + "writer.zip", dump, cores)});
  Require(rows.back().Measure, "archive writer");
  rows.back().OutputBytes = fs::file_size(run + "writer.zip");
  rows.push_back({"writer, 1 thread", MeasureWriter(run + "writer-1.zip", dump, 1)});
  Require(rows.back().Measure, "archive writer, 1 thread");
  rows.back().OutputBytes = fs::file_size(run + "writer-1.zip");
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
  std::printf("%-22s %8s %8s %10s %12s %10s\n", "step", "wall s", "cpu s", "peak MiB", "output MiB", "vs zip -6");
  for (const Row& row : rows) PrintRow(row, row.Step == "gbak -b" ? 0 : zipBytes);

  const double established = rows[0].Measure.Seconds + rows[1].Measure.Seconds;
  const double ours = rows[0].Measure.Seconds + rows[2].Measure.Seconds;
  std::printf("\ndump %.1f MiB, database %.1f MiB\n", MiB(rows[0].OutputBytes), MiB(fs::file_size(database)));
  std::printf("gbak + zip -6    %7.2f s\n", established);
  std::printf("gbak + writer    %7.2f s = %.2f x (target <= 0.70)\n", ours, ours / established);
  std::printf("archive size     %7.2f%% of zip -6 (target <= 102%%)\n",
              100.0 * static_cast<double>(rows[2].OutputBytes) / static_cast<double>(zipBytes));
  std::printf("writer peak      %7.1f MiB (target < 64)\n", rows[2].Measure.PeakMiB);

  const bench::ChildMeasure test = bench::RunMeasured({"unzip", "-t", "-qq", run + "writer.zip"});
  std::printf("unzip -t of the writer's archive: %s\n", test.Succeeded ? "OK" : "FAILED");
  fs::remove_all(run);
  return test.Succeeded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--write-archive") return WriteArchiveChild(argc, argv);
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
