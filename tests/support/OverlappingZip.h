#pragma once

#include <string>
#include <vector>

// ZIP archives whose entries share bytes, made record by record since no writer makes
// them (David Fifield, "A better zip bomb"). Both extract file by file with a reader that
// trusts the central directory, each entry inflating the shared bytes once more.

// Every central entry names the one local header at the start: one body, many files.
std::string SharedBodyZip(const std::vector<std::string>& names, const std::string& body);

// Each entry has a local header of its own, but its data is a stored Deflate block that
// quotes the next entry's header and data: the last entry holds body, the others the
// bytes after their own block header.
std::string QuotedOverlapZip(const std::vector<std::string>& names, const std::string& body);

// body compressed as raw Deflate, as ZIP stores it.
std::string RawDeflate(const std::string& body);
