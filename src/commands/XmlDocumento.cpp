/*
 * Reparses XML through LeXmlSeguro and returns libxml2's serialization of the tree. The dumped
 * buffer is copied into saida, then freed with xmlFree.
 */
#include "commands/XmlDocumento.h"

#include <libxml/tree.h>

#include "platform/XmlSeguro.h"

bool XmlNormalizado(const std::string& texto, std::string& saida) {
  // Cleared first, so every false return leaves saida empty.
  saida.clear();
  XmlDocumento documento;
  if (LeXmlSeguro(texto, documento) != TXmlLeitura::Lido) return false;
  xmlChar* memoria = nullptr;
  int tamanho = 0;
  xmlDocDumpMemory(documento.get(), &memoria, &tamanho);
  if (!memoria) return false;
  saida.assign(reinterpret_cast<const char*>(memoria), static_cast<std::size_t>(tamanho));
  xmlFree(memoria);
  return true;
}
