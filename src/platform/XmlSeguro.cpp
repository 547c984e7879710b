#include "platform/XmlSeguro.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace {

// NONET: no network. Without NOENT, DTDLOAD, DTDATTR and DTDVALID no entity is
// substituted and no external subset read; without HUGE libxml2's limits hold. Errors go
// to no stream.
constexpr int kOpcoesXmlSeguro = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void IniciaLibxmlSeguro() {
  static std::once_flag iniciada;
  std::call_once(iniciada, [] { xmlInitParser(); });
}

bool ComecaCom(std::string_view texto, std::size_t posicao, std::string_view prefixo) {
  return texto.compare(posicao, prefixo.size(), prefixo) == 0;
}

// False when libxml2 would take the text for UTF-16, UCS-4 or EBCDIC by its first bytes
// (a byte-order mark of UTF-16, a zero byte, or "<?xm" in EBCDIC); the encoding a
// declaration names is ignored (XML_PARSE_IGNORE_ENC), so the rest is read as UTF-8.
// Forcing UTF-8 through an encoding handler instead would cost libxml2 2.9 every text
// above 10 MB ("Huge input lookup").
bool LidoComoUtf8(std::string_view texto) {
  const std::string_view inicio = texto.substr(0, 4);
  return !ComecaCom(inicio, 0, "\xFE\xFF") && !ComecaCom(inicio, 0, "\xFF\xFE") &&
         inicio != "\x4C\x6F\xA7\x94" && inicio.find('\0') == std::string_view::npos;
}

// Counts the markups and the attributes of each element on the text as UTF-8 (any
// ASCII-compatible reading finds the same '<', '=' and quotes); false as soon as one goes
// beyond its limit. Exact for well-formed XML, where '<' opens markup only and cannot
// stand in an attribute value; on anything else the parser has the last word.
bool DentroDosLimites(std::string_view texto, const TXmlLimites& limites) {
  std::size_t marcacoes = 0;
  std::size_t i = 0;
  const auto salta = [&](std::size_t inicio, std::string_view fim) {
    const std::size_t achado = texto.find(fim, inicio);
    i = achado == std::string_view::npos ? texto.size() : achado + fim.size();
  };
  while ((i = texto.find('<', i)) != std::string_view::npos) {
    // An end tag makes no node; a DOCTYPE and its declarations are refused by the parser
    // as soon as it meets them.
    if (ComecaCom(texto, i, "</") || (ComecaCom(texto, i, "<!") && !ComecaCom(texto, i, "<!--") &&
                                      !ComecaCom(texto, i, "<![CDATA["))) {
      i += 2;
      continue;
    }
    if (++marcacoes > limites.Marcacoes) return false;
    if (ComecaCom(texto, i, "<!--")) {
      salta(i + 4, "-->");
    } else if (ComecaCom(texto, i, "<![CDATA[")) {
      salta(i + 9, "]]>");
    } else if (ComecaCom(texto, i, "<?")) {
      salta(i + 2, "?>");
    } else {
      std::size_t atributos = 0;
      char aspa = 0;
      for (++i; i < texto.size(); ++i) {
        const char c = texto[i];
        if (aspa) {
          if (c == aspa) aspa = 0;
        } else if (c == '"' || c == '\'') {
          aspa = c;
        } else if (c == '=') {
          if (++atributos > limites.AtributosPorElemento) return false;
        } else if (c == '>' || c == '<') {
          break;
        }
      }
    }
  }
  return true;
}

// The SAX event of "<!DOCTYPE name ...": marks the parse and stops it there, before the
// internal subset's declarations are read.
void DoctypeRecusado(void* contexto, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(contexto);
  *static_cast<bool*>(ctxt->_private) = true;
  xmlStopParser(ctxt);
}

// One parse. arvore false: no SAX event but the DOCTYPE's, so no tree is built.
// utf8: the text is read as UTF-8 whatever it declares, or refused (LidoComoUtf8).
TXmlLeitura LeXml(std::string_view texto, bool arvore, bool utf8, XmlDocumento& documento) {
  IniciaLibxmlSeguro();
  documento.reset();
  if (texto.size() > static_cast<std::size_t>(INT_MAX) || (utf8 && !LidoComoUtf8(texto)))
    return TXmlLeitura::MalFormado;
  xmlParserCtxtPtr contexto = xmlNewParserCtxt();
  if (!contexto) return TXmlLeitura::MalFormado;
  if (!arvore) std::memset(contexto->sax, 0, sizeof *contexto->sax);
  contexto->sax->initialized = XML_SAX2_MAGIC;
  contexto->sax->internalSubset = DoctypeRecusado;
  bool doctype = false;
  contexto->_private = &doctype;
  documento.reset(xmlCtxtReadMemory(contexto, texto.data(), static_cast<int>(texto.size()), "externo.xml", nullptr,
                                    kOpcoesXmlSeguro | (utf8 ? XML_PARSE_IGNORE_ENC : 0)));
  const bool bemFormado = contexto->wellFormed != 0;
  xmlFreeParserCtxt(contexto);
  // The subsets are checked too, should a declaration ever reach the tree another way.
  if (doctype || (documento && (documento->intSubset || documento->extSubset))) {
    documento.reset();
    return TXmlLeitura::ComDtd;
  }
  if (arvore ? !documento || !xmlDocGetRootElement(documento.get()) : !bemFormado) {
    documento.reset();
    return TXmlLeitura::MalFormado;
  }
  return TXmlLeitura::Lido;
}

}  // namespace

TXmlLeitura LeXmlSeguro(std::string_view texto, XmlDocumento& documento) {
  return LeXml(texto, true, false, documento);
}

TXmlLeitura LeXmlSeguro(std::string_view texto, XmlDocumento& documento, const TXmlLimites& limites) {
  documento.reset();
  if (!DentroDosLimites(texto, limites)) return TXmlLeitura::Grande;
  return LeXml(texto, true, true, documento);
}

TXmlLeitura VerificaXmlSeguro(std::string_view texto, const TXmlLimites& limites) {
  if (!DentroDosLimites(texto, limites)) return TXmlLeitura::Grande;
  XmlDocumento nenhum;
  return LeXml(texto, false, true, nenhum);
}

const xmlNode* ProcuraElemento(const xmlNode* no, const char* nome, const char* espaco) {
  const auto procurado = [nome, espaco](const xmlNode* n) {
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0 &&
           (!espaco || (n->ns && n->ns->href && std::strcmp(reinterpret_cast<const char*>(n->ns->href), espaco) == 0));
  };
  if (!no) return nullptr;
  const xmlNode* const acima = no->parent;
  while (true) {
    if (procurado(no)) return no;
    if (no->type == XML_ELEMENT_NODE && no->children) {
      no = no->children;
      continue;
    }
    while (!no->next) {
      no = no->parent;
      if (!no || no == acima) return nullptr;
    }
    no = no->next;
  }
}
