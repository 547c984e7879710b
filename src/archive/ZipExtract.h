#pragma once

#include <string>
#include <vector>

// ZIP extraction. The whole archive goes into the destination folder (the archive's own
// folder when the destination is empty), folders are created as needed and files of the
// same name replaced. Nothing may land outside the destination: an archive holding an
// entry with an absolute name, a drive letter, a backslash, a ".." segment or a link is
// refused whole before anything is written, and existing links inside the destination are
// never followed. Each file is written under a temporary name and renamed, so it is
// either whole or missing.

// True when every entry was extracted; false when anything failed (entries before the
// failure may be in place). autoDelete has no effect in this form.
bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool autoDelete);

// lista receives the entry names in archive order. True when the first entry exists in
// the destination afterwards; then, with autoDelete set, the archive is deleted. An
// archive with no entries gives false. Failures (unreadable or refused archive, a file
// that cannot be written) throw std::runtime_error.
bool ExtraiZip(const std::string& arquivo, const std::string& destino, bool autoDelete,
               std::vector<std::string>& lista);
