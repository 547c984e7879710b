/*
 * Runs one streamed database backup in a child process and records what it cost. gbak writes the
 * database dump to stdout. RunProcess passes that pipe's descriptor to a ZipStreamWriter, which
 * compresses it as a single entry of the staged archive. The writer is then committed, and
 * BackupArchive stamps and publishes the archive. The clock is split when gbak returns, so the
 * dump phase and the commit-and-publish phase are timed apart. The five figures go on one line of
 * the stats file, in the order ReadStreamedFigures reads them back.
 */
#include "StreamedBackup.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "ChildRun.h"
#include "DatabaseDefaults.h"
#include "archive/ZipStreamWriter.h"
#include "backup/BackupArchive.h"
#include "platform/ProcessRunner.h"
#include "runtime/LogLines.h"

namespace bench {

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Sums user and system CPU seconds. With RUSAGE_CHILDREN only children that have already been
// waited for are counted.
double CpuOf(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace

int StreamedBackupChild(const std::string& database, const std::string& staging, const std::string& folder,
                        const std::string& name, const std::string& statsPath) {
  using Clock = std::chrono::steady_clock;
  const BackupArchive archive(staging, folder, name, true);
  archive.DiscardStaged();
  ZipOptions options;
  options.Level = 6;
  ZipStreamWriter writer(archive.StagedPath(), options);
  std::string error;
  if (!writer.Open(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  struct stat status {};
  // The size hint is twice the database file's size, so a 3 GiB file gives a 6 GiB hint. When stat
  // fails the writer gets kUnknownSize.
  const std::uint64_t hint =
      stat(database.c_str(), &status) == 0 ? 2 * static_cast<std::uint64_t>(status.st_size) : ZipStreamWriter::kUnknownSize;

  const Clock::time_point start = Clock::now();
  bool added = false;
  ProcessRequest request;
  request.Program = "/usr/bin/gbak";
  request.Arguments = {"-B", database, "stdout"};
  request.Environment = {{"ISC_USER", TIRSEL_DB_USER_DEFAULT}, {"ISC_PASSWORD", TIRSEL_DB_PASSWORD_DEFAULT}};
  // The reader gets gbak's stdout descriptor and streams all of it into the entry. If the callback
  // never runs, added stays false and the run fails below.
  request.ReadStdOut = [&](int fd) { added = writer.Add("DADOS.FBK", fd, hint, std::time(nullptr), error); };
  const ProcessResult gbak = RunProcess(request);
  const Clock::time_point dumped = Clock::now();
  // Short-circuiting means Entries().back() is only reached once added is true. An entry under 2
  // bytes counts as a failed dump even when gbak exited cleanly.
  if (!gbak.Succeeded() || !added || writer.Entries().back().UncompressedBytes < 2) {
    std::fprintf(stderr, "gbak %d/%d: %s %s\n", gbak.ExitCode, gbak.Signal, gbak.StdErrTail.c_str(), error.c_str());
    return 1;
  }
  // Publish needs a log scope, so this one's sink drops every line.
  LogScope log("Bench", "StreamedBackup", [](const std::string&) {});
  if (!writer.Commit(error) || !archive.Stamp(error) || !archive.Publish(log, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const Clock::time_point end = Clock::now();

  std::ofstream out(statsPath);
  // The field order must match ReadStreamedFigures: peak MiB, own CPU, gbak CPU, dump seconds,
  // publish seconds.
  out << static_cast<double>(PeakKiB()) / 1024.0 << " " << CpuOf(RUSAGE_SELF) << " " << CpuOf(RUSAGE_CHILDREN) << " "
      << std::chrono::duration<double>(dumped - start).count() << " "
      << std::chrono::duration<double>(end - dumped).count() << "\n";
  // A stats file that could not be written turns a finished backup into exit status 1.
  return out ? 0 : 1;
}

bool ReadStreamedFigures(const std::string& statsPath, StreamedFigures& figures) {
  std::ifstream in(statsPath);
  // Extraction stops at the first failure, so a missing file or fewer than five numbers gives
  // false. Fields read before the failure are still overwritten.
  return static_cast<bool>(in >> figures.PeakMiB >> figures.OwnCpuSeconds >> figures.GbakCpuSeconds >>
                           figures.GbakSeconds >> figures.PublishSeconds);
}

}  // namespace bench
