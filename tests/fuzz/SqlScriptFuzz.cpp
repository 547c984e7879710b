// The SQL script reader, in both readings: the strict one for scripts from outside and
// the lenient one for the project's own. Neither raises.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/SqlScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadSqlScript(text);
  SplitSqlScript(text);
  return 0;
}
