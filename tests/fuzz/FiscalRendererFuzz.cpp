// The invoice printout from end to end: the XML read from a file and drawn as a PDF (the
// DANFE or the DANFE NFC-e by its model), both in a folder of this process's own that
// is emptied after each input. It may answer false; nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "printing/RenderizaDocumentoFiscal.h"

namespace {

const std::string& Pasta() {
  static const std::string pasta = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string modelo = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-fiscal-XXXXXX";
    if (mkdtemp(modelo.data()) == nullptr) std::abort();
    return modelo + "/";
  }();
  return pasta;
}

void RemovePasta() { rmdir(Pasta().c_str()); }

}  // namespace

// Fontconfig, through which cairo finds the printouts' font, keeps its configuration and
// font patterns for the life of the process (as the test programs' settings say too).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Registered once the folder's name exists, so it runs before that name is destroyed.
  static const bool removeNoFim = (Pasta(), std::atexit(RemovePasta) == 0);
  (void)removeNoFim;
  const std::string xml = Pasta() + "documento.xml";
  const std::string pdf = Pasta() + "documento.pdf";
  {
    std::ofstream arquivo(xml, std::ios::binary | std::ios::trunc);
    arquivo.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!arquivo) std::abort();
  }
  std::string erro;
  RenderizaDocumentoFiscal(xml, pdf, TOpcoesDanfe{}, erro);
  std::remove(xml.c_str());
  std::remove(pdf.c_str());
  return 0;
}
