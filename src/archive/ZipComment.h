#pragma once

#include <string>

// The comment of a ZIP archive: the text after the end of central directory record,
// which is the last record of every archive (ZIP64 ones included) and, in a split set,
// of the last volume. Readers (libzip, unzip, 7z) show it and otherwise ignore it, so a
// program can mark an archive it wrote without touching any entry.

// Replaces the comment of the archive at path by comment (at most 65535 bytes), in
// place: the end record's length field and the bytes after it are rewritten, the file
// is cut to its new end and synced. False with error set when the file has no end
// record that ends it, or it cannot be written; the entries are never touched.
bool SetZipComment(const std::string& path, const std::string& comment, std::string& error);

// The comment of the archive at path; false when the file cannot be read or does not
// end with an end record (with its comment).
bool ReadZipComment(const std::string& path, std::string& comment);
