// The file version reader of Windows images (runtime/VersaoPE), which reads the program
// files of an update. The input is the file; the reader never throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/VersaoPE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-pe-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/qrMain.exe";
  }();
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  VersaoPE(file);
  return 0;
}
