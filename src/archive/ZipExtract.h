#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ZIP extraction. The whole archive goes into the destination folder (the archive's own
// folder when the destination is empty), folders are created as needed and files of the
// same name replaced. Nothing may land outside the destination: an archive holding an
// entry with an absolute name, a drive letter, a backslash, a ".." segment or a link is
// refused whole before anything is written, and existing links inside the destination are
// never followed. So is an archive whose entries share bytes (archive/ZipLayout.h), which
// no writer makes and which lets a small archive inflate one body many times over. Each
// file is written under a temporary name and renamed, so it is either whole or missing.

// True when every entry was extracted; false when anything failed (entries before the
// failure may be in place). autoDelete has no effect in this form.
bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool autoDelete);

// lista receives the entry names in archive order. True when the first entry exists in
// the destination afterwards; then, with autoDelete set, the archive is deleted. An
// archive with no entries gives false. Failures (unreadable or refused archive, a file
// that cannot be written) throw std::runtime_error.
bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool autoDelete,
               std::vector<std::string>& lista);

// What a restricted extraction takes from an archive, for archives from an untrusted source.
struct ZipRegras {
  // The entries to extract, by position and stored name; the others are skipped before
  // their names are looked at further. Empty: every entry.
  std::function<bool(std::size_t indice, const std::string& nome)> Aceita;
  // The most bytes the whole extraction may write, counted as they are inflated (never
  // taken from the archive's headers); 0: no limit.
  std::uint64_t LimiteBytes = 0;
  // The most entries the archive may hold, skipped ones included, checked before libzip
  // reads its index (which it keeps whole in memory); 0: no limit.
  std::uint64_t LimiteEntradas = 0;
  // The exact mode of every extracted file; 0: the archive's, less the umask.
  mode_t Modo = 0;
};

// The form with a file list under rules: lista receives the names extracted, ignoradas
// the names skipped, both in archive order. With an acceptance rule the files are
// published only once every accepted entry was written whole, so a failure leaves none
// of them behind; without one each is published when written. The result and autoDelete
// are as in the form above, with the first extracted entry. Failures (unreadable
// archive, a refused accepted entry, a limit passed, a file that cannot be written)
// throw std::runtime_error with one line saying which.
bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool autoDelete,
               std::vector<std::string>& lista, const ZipRegras& regras, std::vector<std::string>& ignoradas);
