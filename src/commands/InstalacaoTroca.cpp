/*
 * Installs a fetched executable without ever leaving the program folder's name empty. The
 * installed file is kept beside it as anterior, by hard link or by copy. The fetched file is given
 * the installed file's permission bits. It is then published by rename, and CopiaPublicando writes
 * a copy when the rename fails.
 */
#include "commands/InstalacaoTroca.h"

#include <fcntl.h>

#include <filesystem>

#include "common/AtomicFile.h"
#include "common/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// Publishes a copy of origem at destino in one rename, for a work folder on another file
// system than the program folder.
Result CopiaPublicando(const std::string& origem, const std::string& destino, mode_t modo) {
  const UniqueFd fonte(::open(origem.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fonte) return Result::Fail(std::string("Não foi possível ler ").append(origem), errno);
  AtomicFile arquivo;
  if (Result r = arquivo.Create(destino, modo); !r) return r;
  if (Result r = arquivo.CopyFrom(fonte.Get(), origem); !r) return r;
  // Replace overwrites an existing destino in the same step.
  return arquivo.Commit(OnExisting::Replace);
}

}  // namespace

bool TrocaExecutavel(const std::string& instalado, const std::string& baixado, const std::string& anterior,
                     std::string& destino, std::string& motivo) {
  std::error_code ec;
  if (!fs::is_regular_file(baixado, ec)) {
    motivo = std::string("Não foi possível instalar: ").append(baixado).append(" não encontrado");
    return false;
  }
  // Clearing the old backup first lets the hard link below be created; failure is ignored.
  fs::remove(anterior, ec);

  mode_t modo = 0755;
  const bool existia = fs::exists(instalado, ec);
  // On a first install the fetched name is kept: instalado "/opt/app/prog" absent, baixado
  // "/w/prog.exe" gives "/opt/app/prog.exe".
  destino = existia ? instalado : (fs::path(instalado).parent_path() / fs::path(baixado).filename()).string();
  if (existia) {
    modo = static_cast<mode_t>(fs::status(instalado, ec).permissions() & fs::perms::all);
    fs::create_hard_link(instalado, anterior, ec);
    // When the link fails, e.g. across file systems, a copy is made; a failed copy does not stop
    // the install.
    if (ec) fs::copy_file(instalado, anterior, fs::copy_options::overwrite_existing, ec);
  }

  // modo is applied to baixado before publishing, so the new file gets the installed permission
  // bits.
  if (Result r = SyncFile(baixado, modo); !r) {
    motivo = r.Message();
    return false;
  }
  // When the rename fails, the copy below is tried, and the rename's message is not kept.
  if (Result r = RenameAndSyncFolder(baixado, destino, OnExisting::Replace); r) return true;
  if (Result r = CopiaPublicando(baixado, destino, modo); !r) {
    motivo = r.Message();
    return false;
  }
  // After a copy the fetched file is removed; failure is ignored.
  fs::remove(baixado, ec);
  return true;
}
