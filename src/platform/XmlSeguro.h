#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>

// XML from outside (a peer's answer, a document inside it) read with libxml2 so that it
// can neither reach out nor blow up.
//
// - No network, no external DTD or entity loaded, and no document type declaration at
//   all. Entities can only be declared in a DTD, so refusing every DOCTYPE refuses every
//   entity declaration; the parser stops at the DOCTYPE itself, before its declarations
//   are read. libxml2 keeps an entity reference as a node in the tree, and
//   xmlNodeGetContent and xmlGetProp expand it anew each time they meet it: an entity of
//   100 KB named 10,000 times reads as 10^9 characters. Without a DTD nothing but the
//   five predefined entities and character references is left.
// - libxml2's own limits stay on (no XML_PARSE_HUGE): 256 levels of nesting, 10 MB of
//   text in one node.
// - With TXmlLimites, also what libxml2 (2.9) does not bound, counted on the text before
//   it is parsed: the markups, since each becomes a node of some 120 bytes (4 MB of
//   "<a/>" make a tree of 137 MB), and the attributes of one element, whose names libxml2
//   compares each with every other (40,000 on one element: 2.6 s; 160,000: 60 s and 60
//   MB). The text is then read as UTF-8 whatever encoding it declares, so that libxml2
//   sees the markups that were counted (a text declared UTF-7 could hide them), and one
//   that begins as UTF-16, UCS-4 or EBCDIC is not XML. The fiscal documents and the
//   service's answers are UTF-8 by their standard.

struct XmlDocLibera {
  void operator()(xmlDoc* documento) const { xmlFreeDoc(documento); }
};
using XmlDocumento = std::unique_ptr<xmlDoc, XmlDocLibera>;

enum class TXmlLeitura {
  Lido,
  MalFormado,  // not well-formed XML (with TXmlLimites: as UTF-8), no root element, or
               // longer than libxml2 takes (2 GiB)
  ComDtd,      // a document type declaration (DOCTYPE), with or without entities
  Grande,      // beyond TXmlLimites
};

struct TXmlLimites {
  // Start tags, empty-element tags, comments, processing instructions and CDATA sections.
  std::size_t Marcacoes = std::numeric_limits<std::size_t>::max();
  // Attributes and namespace declarations of one element.
  std::size_t AtributosPorElemento = 32;
};

// The first element named nome (and in the namespace espaco, when given) among the node,
// its following siblings and everything below them, depth first; null when none. A loop,
// not a recursion over the nesting.
const xmlNode* ProcuraElemento(const xmlNode* no, const char* nome, const char* espaco = nullptr);

// Parses the text into documento (reset unless Lido).
TXmlLeitura LeXmlSeguro(std::string_view texto, XmlDocumento& documento);
TXmlLeitura LeXmlSeguro(std::string_view texto, XmlDocumento& documento, const TXmlLimites& limites);

// What LeXmlSeguro would answer, without building the tree.
TXmlLeitura VerificaXmlSeguro(std::string_view texto, const TXmlLimites& limites);
