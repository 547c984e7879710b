#include "backup/DatabaseCopy.h"

#include <fcntl.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "backup/GbakTool.h"
#include "common/AtomicFile.h"
#include "platform/ProcessRunner.h"
#include "session/db/TConnection.h"

namespace fs = std::filesystem;

namespace {

// A fresh temporary beside the target, private from its first byte, holding the copy.
// Its messages name the file and the cause: "Não foi possível ler|criar|gravar <file> (...)".
Result CopyFile(const std::string& source, AtomicFile& copy, const std::string& target) {
  const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return Result::Fail("Não foi possível ler " + source, errno);
  if (Result created = copy.Create(target, 0600); !created) return created;
  return copy.CopyFrom(in.Get(), source);
}

std::string Execute(TConnection& connection, const std::string& sql) {
  try {
    connection.Execute(sql);
    return {};
  } catch (const std::exception& e) {
    return sql + ": " + e.what();
  }
}

// A file copied while the database was locked still says so in its header, and Firebird
// would look for the lock's delta file beside it; nbackup -F clears that state.
std::string Fixup(const std::string& nbackup, const std::string& file,
                  const std::vector<std::pair<std::string, std::string>>& login) {
  if (nbackup.empty()) return "nbackup não encontrado";
  ProcessRequest request;
  request.Program = nbackup;
  request.Arguments = {"-F", file};
  request.Environment = login;
  const ProcessResult result = RunProcess(request);
  if (result.Succeeded()) return {};
  if (!result.Started) return result.Error;
  std::string message = result.StdErrTail;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return "nbackup -F terminou com o código de saída " + std::to_string(result.ExitCode) +
         (message.empty() ? "" : ": " + message);
}

}  // namespace

std::string FindNbackup(const std::string& gbak) {
  std::vector<std::string> places;
  for (const std::string& place : GbakStandardPlaces())
    places.push_back(fs::path(place).replace_filename("nbackup").string());
  return FindGbak(gbak.empty() ? std::string() : fs::path(gbak).replace_filename("nbackup").string(), places);
}

bool CopyLiveDatabase(TConnection& connection, const std::string& source, const std::string& target,
                      const std::string& nbackup, const std::vector<std::pair<std::string, std::string>>& login,
                      std::string& error) {
  try {
    const std::string destino = fs::absolute(target).lexically_normal().string();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destino, ec))) {
      error = destino + " já existe";
      return false;
    }

    if (error = Execute(connection, "ALTER DATABASE BEGIN BACKUP"); !error.empty()) return false;
    AtomicFile copia;
    error = CopyFile(source, copia, destino).Message();
    // The lock goes whatever happened to the copy: while it holds, every change of the
    // live database piles up in the delta file.
    if (const std::string liberado = Execute(connection, "ALTER DATABASE END BACKUP"); !liberado.empty())
      error += (error.empty() ? "" : "; ") + liberado;
    if (error.empty()) error = Fixup(nbackup, copia.Path(), login);
    // Synced with what nbackup changed, and never put over a file that appeared meanwhile.
    if (error.empty()) error = copia.Commit(OnExisting::Refuse).Message();
    // A copy that was not published goes with copia.
    return error.empty();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}
