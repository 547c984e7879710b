/*
 * Maps a Firebird character set name to an iconv name through a fixed table and converts text with
 * iconv through a 4096-byte buffer. An empty iconv name means the bytes pass unchanged. Writing to
 * the connection is strict and throws on unmappable text, while reading is lenient and
 * substitutes.
 */
#include "session/db/TextCodec.h"

#include <iconv.h>
#include <strings.h>

#include <cerrno>

#include "session/db/EDatabaseError.h"

namespace {

struct Charset {
  const char* Firebird;
  const char* Iconv;
  int MaxBytesPerChar;
};

// The character sets a shop's database may plausibly be reached with.
constexpr Charset Charsets[] = {
    {"WIN1252", "CP1252", 1},       {"WIN1250", "CP1250", 1},       {"ISO8859_1", "ISO-8859-1", 1},
    {"ISO8859_15", "ISO-8859-15", 1}, {"DOS850", "CP850", 1},        {"UTF8", "", 4},
    {"UNICODE_FSS", "", 3},         {"NONE", "", 1},                {"OCTETS", "", 1},
};

// iconv gets the whole input and is drained through a fixed buffer. E2BIG only means the buffer
// filled, so its bytes are appended and the call repeats from where it stopped.
std::string Convert(const std::string& from, const std::string& to, const std::string& text, bool strict) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw EDatabaseError("Conversão de " + from + " para " + to + " indisponível");
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (strict) {
      // The descriptor is closed by hand before throwing, since nothing else owns it.
      iconv_close(cd);
      throw EDatabaseError("O texto contém caracteres que o conjunto " + to + " não representa");
    }
    // In lenient mode, each byte iconv rejects is replaced by the replacement sequence and
    // skipped, and conversion resumes at the next byte.
    out += "\xEF\xBF\xBD";
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

// The lookup ignores letter case. A name missing from the table throws, so each codec that is
// built has an iconv name and a width from the table.
TextCodec::TextCodec(const std::string& firebirdCharset) {
  for (const Charset& charset : Charsets)
    if (strcasecmp(charset.Firebird, firebirdCharset.c_str()) == 0) {
      FIconvName = charset.Iconv;
      FMaxBytesPerChar = charset.MaxBytesPerChar;
      return;
    }
  throw EDatabaseError("Conjunto de caracteres não suportado: " + firebirdCharset);
}

std::string TextCodec::ToConnection(const std::string& utf8) const {
  return FIconvName.empty() ? utf8 : Convert("UTF-8", FIconvName, utf8, true);
}

std::string TextCodec::FromConnection(const std::string& bytes) const {
  return FIconvName.empty() ? bytes : Convert(FIconvName, "UTF-8", bytes, false);
}
