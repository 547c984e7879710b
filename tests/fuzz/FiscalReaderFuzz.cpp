// The invoice XML reader of the printouts: an NFe or NFCe, its numbers checked against
// the layout's types. It may refuse the input with false; nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "printing/DocumentoFiscal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  TDocumentoFiscal documento;
  std::string erro;
  LeTextoDocumentoFiscal(texto, "fuzz", documento, erro);
  return 0;
}
