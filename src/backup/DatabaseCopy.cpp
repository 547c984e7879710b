#include "backup/DatabaseCopy.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "backup/GbakTool.h"
#include "platform/ProcessRunner.h"
#include "session/db/TConnection.h"

namespace fs = std::filesystem;

namespace {

std::string Errno(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : FFd(fd) {}
  ~Descriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd;
};

// A fresh file, private from its first byte; a file already there makes this fail.
std::string CopyFile(const std::string& source, const std::string& target) {
  const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return Errno("Não foi possível ler " + source);
  const Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.Get() < 0) return Errno("Não foi possível criar " + target);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t read = ::read(in.Get(), buffer.data(), buffer.size());
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return Errno("Não foi possível ler " + source);
    if (read == 0) break;
    for (ssize_t done = 0; done < read;) {
      const ssize_t written = ::write(out.Get(), buffer.data() + done, static_cast<std::size_t>(read - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return Errno("Não foi possível gravar " + target);
      done += written;
    }
  }
  if (::fsync(out.Get()) != 0) return Errno("Não foi possível gravar " + target);
  return {};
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

std::string Publish(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return Errno("Não foi possível mover " + from + " para " + to);
  const Descriptor folder(::open(fs::path(to).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
  return {};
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
    const std::string parcial = destino + ".partial";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(destino, ec))) {
      error = destino + " já existe";
      return false;
    }
    // Only an interrupted copy to this same target leaves this name behind.
    fs::remove(parcial, ec);

    if (error = Execute(connection, "ALTER DATABASE BEGIN BACKUP"); !error.empty()) return false;
    error = CopyFile(source, parcial);
    // The lock goes whatever happened to the copy: while it holds, every change of the
    // live database piles up in the delta file.
    if (const std::string liberado = Execute(connection, "ALTER DATABASE END BACKUP"); !liberado.empty())
      error += (error.empty() ? "" : "; ") + liberado;
    if (error.empty()) error = Fixup(nbackup, parcial, login);
    if (error.empty()) error = Publish(parcial, destino);
    if (!error.empty()) fs::remove(parcial, ec);
    return error.empty();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}
