#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "backup/UnitBackup.Data.h"
#include "session/UnitSession.Data.h"
#include "session/UnitSession.Parametro.Data.h"
#include "support/DadosDatabase.h"
#include "support/TempFolder.h"

// The archive of a backup made by the backup command itself, for the commands that work
// on made backups.
class ScopedDocumentos {
 public:
  explicit ScopedDocumentos(const std::string& value) {
    if (const char* old = std::getenv("XDG_DOCUMENTS_DIR")) FOld = old;
    ::setenv("XDG_DOCUMENTS_DIR", value.c_str(), 1);
  }
  ~ScopedDocumentos() {
    if (FOld)
      ::setenv("XDG_DOCUMENTS_DIR", FOld->c_str(), 1);
    else
      ::unsetenv("XDG_DOCUMENTS_DIR");
  }
  ScopedDocumentos(const ScopedDocumentos&) = delete;
  ScopedDocumentos& operator=(const ScopedDocumentos&) = delete;

 private:
  std::optional<std::string> FOld;
};

// The archiver built beside the tests.
inline std::string TirselRar() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/rar/TirselRar").string();
}

// Runs the backup command on the session (data database, XML database when xml) and
// gives back its recorded identifier and archive path; empty path when it failed.
struct ArquivoBackup {
  int IdBackup = 0;
  std::string Path;
};

// The backup command's settings; written before a snapshot of the database, so that the
// backup's own writing of them changes nothing. gbak may be a stand-in that writes the dump.
inline void ParametrosBackup(TDataSession& session, const std::string& gbak = "/usr/bin/gbak") {
  for (const auto& [nome, valor] : {std::pair<std::string, std::string>{"MatrizBancoUnico", "1"},
                                    {"BackupGbak", "1"},
                                    {"BackupTpZip", "1"},
                                    {"BackupVerificaEspaco", "1"},
                                    {"BackupGbakExec", gbak},
                                    {"BackupExecRAR", TirselRar()}})
    session.Parametros().GravaParametro(nome, valor);
}

// nuvem queues the cloud upload.
inline ArquivoBackup FazBackup(TDataSession& session, const DadosDatabase& dados, bool xml, bool nuvem = false,
                               const std::string& gbak = "/usr/bin/gbak") {
  ParametrosBackup(session, gbak);
  TDataBackup backup(nullptr, &session);
  if (!backup.ComandoExecutaBackup("", "", 1, xml ? 1 : 0, 0, "", 0, "", 1, nuvem)) return {};
  const Rows rows = dados.Query("SELECT ID_BACKUP, PATH FROM SYSTEM_BACKUP ORDER BY ID_BACKUP DESC");
  if (rows.empty()) return {};
  return {std::stoi(rows[0][0]), rows[0][1]};
}
