// The extraction of an update archive (archive/ZipExtract) as the install runs it: the
// input is the archive, extracted into a folder of its own that is emptied afterwards.
// The archive may be refused with std::exception; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/ZipExtract.h"

namespace {

// One folder for the whole run: mkdtemp once, its contents replaced at every input.
const std::string& FuzzFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-zip-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string archive = FuzzFolder() + "pacote.zip";
  const std::string destination = FuzzFolder() + "extraido/";
  std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
  // The update's entry limit; its byte limit (2 GiB) is lowered so that an input which
  // inflates far costs a run seconds, not gigabytes: the check is the same.
  ZipRegras regras;
  regras.LimiteBytes = 64u * 1024 * 1024;
  regras.LimiteEntradas = 10000;
  try {
    std::vector<std::string> lista, ignoradas;
    ExtraiZip(archive, destination, false, lista, regras, ignoradas);
  } catch (const std::exception&) {
  }
  std::error_code ec;
  std::filesystem::remove_all(destination, ec);
  return 0;
}
