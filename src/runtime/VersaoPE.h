#pragma once

#include <string>

// The file version of a Windows executable (a PE image: .exe or .dll), read from its
// version resource: the fixed part of VS_VERSIONINFO, dwFileVersionMS/LS as "a.b.c.d".
// The product family's programs are Windows programs and carry their version only there.
//
// Empty when the file is not a PE image, has no version resource, or anything on the
// way is malformed or truncated. Only what the headers point at is read, each piece
// checked against the file's size first; nothing is thrown.
std::string VersaoPE(const std::string& arquivo) noexcept;
