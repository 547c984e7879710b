/*
 * Picks the lock file: the one beside the database file when that file exists here and locking it
 * did not fail, otherwise the one in the Base folder.
 */
#include "tasks/ScheduleClaim.h"

#include <filesystem>

#include "runtime/Folders.h"

namespace fs = std::filesystem;

LockFile ClaimSchedule(const std::string& database) {
  const std::string suffix = ".agendamento.lock";
  std::error_code ec;
  if (!database.empty() && fs::is_regular_file(database, ec)) {
    LockFile beside(database + suffix);
    if (beside.State() != LockFile::TState::Failed) return beside;
  }
  return LockFile(PastaBase() + "DADOS.FDB" + suffix);
}
