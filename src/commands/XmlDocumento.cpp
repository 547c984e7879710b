#include "commands/XmlDocumento.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

// NONET: no network. Without NOENT and DTDLOAD entities are neither substituted nor
// fetched, and no external subset is read. Errors go to no stream.
constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

bool XmlNormalizado(const std::string& texto, std::string& saida) {
  saida.clear();
  if (texto.empty()) return false;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> documento(
      xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "temp.xml", nullptr, kOpcoes), xmlFreeDoc);
  if (!documento || !xmlDocGetRootElement(documento.get())) return false;
  xmlChar* memoria = nullptr;
  int tamanho = 0;
  xmlDocDumpMemory(documento.get(), &memoria, &tamanho);
  if (!memoria) return false;
  saida.assign(reinterpret_cast<const char*>(memoria), static_cast<std::size_t>(tamanho));
  xmlFree(memoria);
  return true;
}
