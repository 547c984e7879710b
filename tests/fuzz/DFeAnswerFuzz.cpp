// The reader of the national distribution service's SOAP answer, and the item reader on
// each document it takes. Whatever comes in, an answer taken holds at most 50 documents
// of at most kDFeDocZipMaximo bytes each, none of which the item reader would refuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "commands/DFeItem.h"
#include "platform/DFeDistribuicao.h"
#include "platform/XmlSeguro.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TRetDistDFeInt retorno;
  std::string erro;
  if (!LeRetDistDFeInt(text, retorno, erro)) {
    if (erro.empty() || !retorno.Documentos.empty()) std::abort();
    return 0;
  }
  if (retorno.Documentos.size() > kDFeDocumentosPorResposta) std::abort();
  for (TDocZip& documento : retorno.Documentos) {
    if (documento.Xml.size() > kDFeDocZipMaximo) std::abort();
    const TXmlLeitura leitura = VerificaXmlSeguro(documento.Xml, TXmlLimites{});
    if (leitura == TXmlLeitura::ComDtd || leitura == TXmlLeitura::Grande) std::abort();
    LeItemDFe(std::move(documento));
  }
  return 0;
}
