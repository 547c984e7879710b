#pragma once

#include <cstdint>
#include <string>

// Free space for what a backup run is about to write, checked before it writes anything,
// so that a run that cannot fit fails at once instead of filling the disk with half a dump.

// The bytes free to this process's user on the file system that holds folder (or, while
// the folder does not exist yet, its nearest existing parent); false when none can be read.
bool FreeBytes(const std::string& folder, std::uint64_t& bytes);

// Empty when folder's file system has room for bytes; otherwise the sentence that says
// where, how much is free and how much is needed (in MiB, rounded up). A file system whose
// free space cannot be read is not held against the run.
std::string MissingSpace(const std::string& folder, std::uint64_t bytes);
