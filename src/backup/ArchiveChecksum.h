#pragma once

#include <string>
#include <vector>

// The files of a published backup archive and their one SHA-256. A split set of the
// archiver kind is "<name>.z01", "<name>.z02", ... and "<name>.zip" last; a single archive
// is the ".zip" alone.

// The files of the archive whose ".zip" is at zipPath, in reading order: the numbered
// volumes beside it as far as they go on without a gap, then zipPath itself.
std::vector<std::string> ArchiveVolumes(const std::string& zipPath);

// The SHA-256 of the files read one after the other, in the order given, as lower-case
// hex: for a single archive the SHA-256 of the file. False, with error naming the file
// and the cause, when one cannot be read.
bool Sha256OfVolumes(const std::vector<std::string>& volumes, std::string& hex, std::string& error);
