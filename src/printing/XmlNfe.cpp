/*
 * Wraps libxml2 for invoice XML. XmlNfe owns one parsed document, loaded from memory without
 * network access and refused if it declares a DOCTYPE. The free functions walk that document by
 * element name in the NFe namespace. They return null or empty text where an element is missing,
 * so lookups can be chained without checks.
 */
#include "printing/XmlNfe.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>

#include "common/TextHelpers.h"

namespace {

void IniciaLibxml() {
  static std::once_flag iniciada;
  // call_once makes the parser's initialisation happen once, even when several threads load at the
  // same time.
  std::call_once(iniciada, [] { xmlInitParser(); });
}

bool NomeIgual(const xmlNode* no, const char* nome) {
  return no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

}  // namespace

XmlNfe::~XmlNfe() {
  if (FDoc != nullptr) xmlFreeDoc(FDoc);
}

bool XmlNfe::Carrega(const std::string& text, std::string& erro) {
  IniciaLibxml();
  // A document from an earlier load is freed first, so the object can be reused; after any failure
  // FDoc is null.
  if (FDoc != nullptr) {
    xmlFreeDoc(FDoc);
    FDoc = nullptr;
  }
  xmlParserCtxtPtr contexto = xmlNewParserCtxt();
  if (contexto == nullptr) {
    erro = "sem memória para o leitor de XML";
    return false;
  }
  // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_DTDVALID: what
  // a declaration could pull in stays out.
  const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  FDoc = xmlCtxtReadMemory(contexto, text.data(), static_cast<int>(text.size()), nullptr, nullptr, opcoes);
  if (FDoc == nullptr) {
    const xmlError* falha = xmlCtxtGetLastError(contexto);
    erro = "XML mal formado";
    if (falha != nullptr && falha->message != nullptr) erro += ": " + Trim(falha->message);
    xmlFreeParserCtxt(contexto);
    return false;
  }
  xmlFreeParserCtxt(contexto);
  // The parse succeeded, but a document with an internal or external DTD is still refused and
  // freed.
  if (FDoc->intSubset != nullptr || FDoc->extSubset != nullptr) {
    erro = "XML com declaração de tipo de documento (DOCTYPE)";
    xmlFreeDoc(FDoc);
    FDoc = nullptr;
    return false;
  }
  return true;
}

const xmlNode* XmlNfe::Raiz() const { return FDoc == nullptr ? nullptr : xmlDocGetRootElement(FDoc); }

bool ElementoNFe(const xmlNode* no, const char* nome) {
  return no != nullptr && NomeIgual(no, nome) && no->ns != nullptr && no->ns->href != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(no->ns->href), kNamespaceNFe) == 0;
}

const xmlNode* FilhoNFe(const xmlNode* no, const char* nome) {
  if (no == nullptr) return nullptr;
  for (const xmlNode* filho = no->children; filho != nullptr; filho = filho->next) {
    if (ElementoNFe(filho, nome)) return filho;
  }
  return nullptr;
}

const xmlNode* CaminhoNFe(const xmlNode* no, std::initializer_list<const char*> nomes) {
  // FilhoNFe passes null on, so the result is null if any step is missing; an empty list returns
  // no itself.
  for (const char* nome : nomes) no = FilhoNFe(no, nome);
  return no;
}

std::string TextoNo(const xmlNode* no) {
  if (no == nullptr) return {};
  std::string texto;
  for (const xmlNode* filho = no->children; filho != nullptr; filho = filho->next) {
    // Only direct text and CDATA children are joined, so text inside nested elements is left out.
    if ((filho->type == XML_TEXT_NODE || filho->type == XML_CDATA_SECTION_NODE) && filho->content != nullptr) {
      texto += reinterpret_cast<const char*>(filho->content);
    }
  }
  return Trim(texto);
}

std::string TextoNFe(const xmlNode* no, std::initializer_list<const char*> nomes) {
  return TextoNo(CaminhoNFe(no, nomes));
}

std::string AtributoNo(const xmlNode* no, const char* nome) {
  if (no == nullptr) return {};
  xmlChar* valor = xmlGetNoNsProp(no, reinterpret_cast<const xmlChar*>(nome));
  if (valor == nullptr) return {};
  std::string texto(reinterpret_cast<const char*>(valor));
  // The string xmlGetNoNsProp returns belongs to the caller; it is freed here after being copied
  // into texto.
  xmlFree(valor);
  return Trim(texto);
}
