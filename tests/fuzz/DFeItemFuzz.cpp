// The reader of the documents inside the distribution service's answer, as each of the
// four kinds it reads (resNFe, procNFe, resEvento, procEventoNFe). A document that
// declares a document type, or has too many attributes on an element, is never
// registered nor kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/DFeItem.h"
#include "platform/XmlSeguro.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TXmlLeitura leitura = VerificaXmlSeguro(text, TXmlLimites{});
  const bool recusado = leitura == TXmlLeitura::ComDtd || leitura == TXmlLeitura::Grande;
  for (const char* schema : {"resNFe_v1.01.xsd", "procNFe_v4.00.xsd", "resEvento_v1.01.xsd",
                             "procEventoNFe_v1.00.xsd"}) {
    const TItemDFe item = LeItemDFe({"000000000000001", schema, text});
    if (recusado != (item.Schema == schOutro && item.Xml.empty() && !text.empty())) std::abort();
  }
  return 0;
}
