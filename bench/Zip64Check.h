#pragma once

#include <string>

namespace bench {

// Writes, in folder, a 5 GiB sparse file of zeros, 4.25 GiB of pseudo-random bytes and a
// short text file, archives the three with the built-in writer (run as self
// --write-archive, so its peak memory is measured on its own), and checks the archive
// with unzip -t, 7z t and a full read through libzip that compares each entry's size and
// CRC-32 with those of its file. The archive and the entries past the first are beyond
// 4 GiB, so every ZIP64 field is used for real. Prints the findings; 0 when every check
// passed. The files stay in folder for a rerun; the archive is removed.
int Zip64Check(const std::string& folder, const std::string& self);

}  // namespace bench
