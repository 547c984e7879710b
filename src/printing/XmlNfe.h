#pragma once

#include <libxml/tree.h>

#include <initializer_list>
#include <string>

// A parsed XML document held for reading, and the look-ups of the invoice reader: child
// elements of the tax authority's namespace by local name, and their text.

inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

class XmlNfe {
 public:
  XmlNfe() = default;
  ~XmlNfe();
  XmlNfe(const XmlNfe&) = delete;
  XmlNfe& operator=(const XmlNfe&) = delete;

  // Parses text: no network, no DTD loaded, no entity substituted; a document with a
  // document type declaration is refused (an invoice never has one, and its internal
  // entities are the way to blow a small file up). False with erro on failure.
  bool Carrega(const std::string& text, std::string& erro);

  const xmlNode* Raiz() const;

 private:
  xmlDocPtr FDoc = nullptr;
};

// True when no is an element of the invoice namespace named nome.
bool ElementoNFe(const xmlNode* no, const char* nome);
// The first child element of no named nome in the invoice namespace; null when none (or
// no is null).
const xmlNode* FilhoNFe(const xmlNode* no, const char* nome);
// Follows the names from no down, one child a step; null when one is missing.
const xmlNode* CaminhoNFe(const xmlNode* no, std::initializer_list<const char*> nomes);
// The element's own text (its text and CDATA children, never an entity's content),
// trimmed; empty for null.
std::string TextoNo(const xmlNode* no);
// TextoNo(CaminhoNFe(no, nomes)).
std::string TextoNFe(const xmlNode* no, std::initializer_list<const char*> nomes);
// The attribute's value; empty when absent.
std::string AtributoNo(const xmlNode* no, const char* nome);
