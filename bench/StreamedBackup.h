#pragma once

#include <string>

namespace bench {

// What the streamed backup of one database cost, as its own process saw it.
struct StreamedFigures {
  double PeakMiB = 0;           // the backup process's own peak resident set (not gbak's)
  double OwnCpuSeconds = 0;     // the backup process: reading the pipe, compressing, writing
  double GbakCpuSeconds = 0;    // gbak, its child
  double GbakSeconds = 0;       // from gbak's start to its end and the last entry byte
  double PublishSeconds = 0;    // central directory, sync, stamp and rename into place
};

// Child: the service's streamed road for one database: gbak -b <database> stdout piped
// into the archive's entry DADOS.FBK (RunProcess's reader, ZipStreamWriter), staged in
// staging and published into folder as <name>.zip by BackupArchive, as the backup
// command does. Writes the figures into statsPath. Returns the process's exit status.
int StreamedBackupChild(const std::string& database, const std::string& staging, const std::string& folder,
                        const std::string& name, const std::string& statsPath);

// Reads what StreamedBackupChild wrote; false when the file is missing or short.
bool ReadStreamedFigures(const std::string& statsPath, StreamedFigures& figures);

}  // namespace bench
