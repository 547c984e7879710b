/*
 * Builds and reads the SOAP messages of the nfeDistDFeInteresse service. PedidoDistDFeInvalido
 * checks a request. EnvelopeDistDFeInt writes it as a SOAP 1.2 envelope with libxml2, and
 * ContentTypeDistDFeInt gives the matching header. LeRetDistDFeInt parses the answer through
 * LeXmlSeguro under size and markup limits and reports a SOAP Fault. It counts the docZip elements
 * before decoding any, then Base64-decodes and gunzips each one and checks its XML as its item's
 * reader would. The helpers walk libxml2 nodes and copy their text into std::string, freeing what
 * libxml2 allocated.
 */
#include "platform/DFeDistribuicao.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/Base64.h"
#include "common/ChaveAcesso.h"
#include "common/Gzip.h"
#include "common/TextHelpers.h"
#include "platform/XmlSeguro.h"

namespace {

// The SOAP 1.2, service and NF-e namespaces; the envelope is built with them and the answer's
// elements are looked up by them.
const char* const kNsSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const char* const kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe";
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
// The Base64 text of a docZip: the gzip of kDFeDocZipMaximo bytes is at most a little
// more than those bytes (stored blocks), its Base64 4/3 of that; twice leaves room for a
// header's name and comment. A longer text is refused before it is decoded.
constexpr std::size_t kDocZipBase64Maximo = 2 * kDFeDocZipMaximo;

// Only the markup count is raised for the whole answer; every other limit keeps TXmlLimites'
// default, the same limits each decoded document is checked against.
TXmlLimites LimitesResposta() {
  TXmlLimites limites;
  limites.Marcacoes = kDFeMarcacoesResposta;
  return limites;
}

// "docZip do NSU <nsu> <o que houve>", the NSU cut short should a hostile one be long.
std::string ErroDocZip(const std::string& nsu, const std::string& motivo) {
  // E.g. a 30-character NSU shows as its first 20 characters followed by "...".
  return std::string("docZip do NSU ")
      .append(nsu.size() > 20 ? nsu.substr(0, 20) + "..." : nsu)
      .append(" ")
      .append(motivo);
}

// libxml2 takes names and values as xmlChar, an unsigned char; the cast passes the bytes
// unchanged.
const xmlChar* X(const char* texto) { return reinterpret_cast<const xmlChar*>(texto); }

bool SoDigitos(const std::string& texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Left-pads with zeros to 15 characters, e.g. "123" becomes twelve zeros then "123". nsu must hold
// at most 15 characters, as NSUValido requires.
std::string Com15Digitos(const std::string& nsu) { return std::string(15 - nsu.size(), '0') + nsu; }

// Element nodes only, compared by local name; the namespace is not checked.
bool Nome(const xmlNode* no, const char* nome) {
  return no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

// Only direct children are searched, and the first match wins.
const xmlNode* Filho(const xmlNode* pai, const char* nome) {
  for (const xmlNode* no = pai->children; no; no = no->next)
    if (Nome(no, nome)) return no;
  return nullptr;
}

// A null node gives empty text, so an absent optional field reads as empty. xmlNodeGetContent's
// allocated copy is freed once the string holds it.
std::string Texto(const xmlNode* no) {
  if (!no) return {};
  xmlChar* conteudo = xmlNodeGetContent(no);
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return texto;
}

// The length of the node's text children, without copying them.
std::size_t TamanhoTexto(const xmlNode* no) {
  // Only direct text and CDATA children count; LeRetDistDFeInt uses this to refuse an oversize
  // docZip before Texto copies it.
  std::size_t tamanho = 0;
  for (const xmlNode* filho = no->children; filho; filho = filho->next)
    if ((filho->type == XML_TEXT_NODE || filho->type == XML_CDATA_SECTION_NODE) && filho->content)
      tamanho += std::strlen(reinterpret_cast<const char*>(filho->content));
  return tamanho;
}

std::string Atributo(const xmlNode* no, const char* nome) {
  // A missing attribute gives empty text; xmlGetProp's copy is freed once the string holds it.
  xmlChar* valor = xmlGetProp(no, X(nome));
  std::string texto = valor ? reinterpret_cast<const char*>(valor) : "";
  xmlFree(valor);
  return texto;
}

void Elemento(xmlNode* pai, xmlNs* ns, const char* nome, const std::string& valor) {
  // xmlNewTextChild escapes the value, so a & or < in it is written as an entity.
  xmlNewTextChild(pai, ns, X(nome), X(valor.c_str()));
}

}  // namespace

// One to 15 decimal digits, the width Com15Digitos pads to; leading zeros are accepted, e.g.
// "000123".
bool NSUValido(const std::string& nsu) { return !nsu.empty() && nsu.size() <= 15 && SoDigitos(nsu); }

// Returns the reason for the first failed check, or empty text when the request can be sent. The
// checks run in this order: environment 1 or 2, UF code 11 to 99, 11 or 14 digits, then the access
// key for a key query or the NSU otherwise.
std::string PedidoDistDFeInvalido(const TDistDFeIntPedido& pedido) {
  if (pedido.TpAmb != 1 && pedido.TpAmb != 2)
    return std::string("ambiente inválido (").append(std::to_string(pedido.TpAmb)).append(")");
  if (pedido.CUFAutor < 11 || pedido.CUFAutor > 99)
    return std::string("código da UF inválido (").append(std::to_string(pedido.CUFAutor)).append(")");
  if ((pedido.CNPJCPF.size() != 14 && pedido.CNPJCPF.size() != 11) || !SoDigitos(pedido.CNPJCPF))
    return "CNPJ/CPF inválido";
  // Both NSU forms, last NSU and single NSU, take the NSU check.
  if (pedido.Consulta == TDistDFeConsulta::Chave) {
    if (!ChaveAcessoValida(pedido.Chave)) return "chave de acesso inválida";
  } else if (!NSUValido(pedido.NSU)) {
    return "NSU inválido";
  }
  return {};
}

std::string ContentTypeDistDFeInt() {
  // Appended piece by piece: GCC 12's optimiser warns falsely about a chain of + here.
  std::string tipo("application/soap+xml; charset=utf-8; action=\"");
  tipo.append(kNsWsdl).append("/nfeDistDFeInteresse\"");
  return tipo;
}

std::string EnvelopeDistDFeInt(const TDistDFeIntPedido& pedido) {
  XmlDocumento doc(xmlNewDoc(X("1.0")));
  xmlNode* envelope = xmlNewDocNode(doc.get(), nullptr, X("Envelope"), nullptr);
  xmlDocSetRootElement(doc.get(), envelope);
  xmlNs* soap = xmlNewNs(envelope, X(kNsSoap12), X("soap12"));
  xmlSetNs(envelope, soap);
  xmlNode* body = xmlNewChild(envelope, soap, X("Body"), nullptr);
  xmlNode* operacao = xmlNewChild(body, nullptr, X("nfeDistDFeInteresse"), nullptr);
  // The operation declares the service namespace as its default, and nfeDadosMsg takes the same
  // one. distDFeInt then declares the NF-e namespace, which the elements below it use.
  xmlSetNs(operacao, xmlNewNs(operacao, X(kNsWsdl), nullptr));
  xmlNode* dados = xmlNewChild(operacao, operacao->ns, X("nfeDadosMsg"), nullptr);
  xmlNode* dist = xmlNewChild(dados, nullptr, X("distDFeInt"), nullptr);
  xmlNs* nfe = xmlNewNs(dist, X(kNsNFe), nullptr);
  xmlSetNs(dist, nfe);
  xmlNewProp(dist, X("versao"), X("1.01"));
  Elemento(dist, nfe, "tpAmb", std::to_string(pedido.TpAmb));
  Elemento(dist, nfe, "cUFAutor", std::to_string(pedido.CUFAutor));
  // An 11-character document is sent as CPF and any other as CNPJ; PedidoDistDFeInvalido allows
  // only 11 or 14 digits.
  Elemento(dist, nfe, pedido.CNPJCPF.size() == 11 ? "CPF" : "CNPJ", pedido.CNPJCPF);
  switch (pedido.Consulta) {
    case TDistDFeConsulta::UltimoNSU:
      // E.g. NSU "55" is sent as thirteen zeros followed by "55".
      Elemento(xmlNewChild(dist, nfe, X("distNSU"), nullptr), nfe, "ultNSU", Com15Digitos(pedido.NSU));
      break;
    case TDistDFeConsulta::NSU:
      Elemento(xmlNewChild(dist, nfe, X("consNSU"), nullptr), nfe, "NSU", Com15Digitos(pedido.NSU));
      break;
    case TDistDFeConsulta::Chave:
      Elemento(xmlNewChild(dist, nfe, X("consChNFe"), nullptr), nfe, "chNFe", pedido.Chave);
      break;
  }
  xmlChar* memoria = nullptr;
  int tamanho = 0;
  // The serialised document, tamanho bytes long, is copied into the string and libxml2's buffer
  // freed.
  xmlDocDumpMemoryEnc(doc.get(), &memoria, &tamanho, "utf-8");
  std::string texto(reinterpret_cast<const char*>(memoria), static_cast<std::size_t>(tamanho));
  xmlFree(memoria);
  return texto;
}

bool LeRetDistDFeInt(const std::string& soap, TRetDistDFeInt& retorno, std::string& erro) {
  // Both outputs are reset first, so after a false return retorno is empty and erro holds the
  // reason.
  retorno = TRetDistDFeInt{};
  erro.clear();
  if (soap.empty()) {
    erro = "resposta vazia";
    return false;
  }
  // Refused by byte count before parsing; the message shows the limit in whole MiB, rounded down
  // by the integer division.
  if (soap.size() > kDFeRespostaMaxima) {
    erro = std::string("resposta com mais de ")
               .append(std::to_string(kDFeRespostaMaxima / (1024 * 1024)))
               .append(" MiB recusada");
    return false;
  }
  XmlDocumento doc;
  // Each outcome of the guarded parse gets its own message; only Lido continues.
  switch (LeXmlSeguro(soap, doc, LimitesResposta())) {
    case TXmlLeitura::Lido:
      break;
    case TXmlLeitura::ComDtd:
      erro = "resposta com declaração DTD ou de entidade recusada";
      return false;
    case TXmlLeitura::Grande:
      erro = std::string("resposta com mais de ")
                 .append(std::to_string(kDFeMarcacoesResposta))
                 .append(" marcações ou de ")
                 .append(std::to_string(TXmlLimites{}.AtributosPorElemento))
                 .append(" atributos num elemento recusada");
      return false;
    case TXmlLeitura::MalFormado:
      erro = "resposta não é XML";
      return false;
  }
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  // When a Fault is found, its Text element, or the Fault's own text when that is missing, becomes
  // the error.
  if (const xmlNode* falha = ProcuraElemento(raiz, "Fault", kNsSoap12)) {
    const xmlNode* razao = ProcuraElemento(falha->children, "Text", kNsSoap12);
    erro = std::string("SOAP Fault: ").append(Trim(Texto(razao ? razao : falha)));
    return false;
  }
  const xmlNode* ret = ProcuraElemento(raiz, "retDistDFeInt", kNsNFe);
  if (!ret) {
    erro = "resposta sem retDistDFeInt";
    return false;
  }
  // A missing loteDistDFeInt is accepted and the answer is read with no documents.
  const xmlNode* lote = Filho(ret, "loteDistDFeInt");
  // Counted before any is decoded: an answer with too many is refused whole.
  std::size_t documentos = 0;
  for (const xmlNode* no = lote ? lote->children : nullptr; no; no = no->next) {
    if (!Nome(no, "docZip")) continue;
    // Checked while counting, so the count stops one past the limit without looking further.
    if (++documentos > kDFeDocumentosPorResposta) {
      erro = std::string("resposta com mais de ")
                 .append(std::to_string(kDFeDocumentosPorResposta))
                 .append(" documentos recusada");
      return false;
    }
  }
  TRetDistDFeInt lido;
  lido.TpAmb = Trim(Texto(Filho(ret, "tpAmb")));
  lido.CStat = Trim(Texto(Filho(ret, "cStat")));
  lido.XMotivo = Trim(Texto(Filho(ret, "xMotivo")));
  lido.DhResp = Trim(Texto(Filho(ret, "dhResp")));
  lido.UltNSU = Trim(Texto(Filho(ret, "ultNSU")));
  lido.MaxNSU = Trim(Texto(Filho(ret, "maxNSU")));
  // The count from the first pass sizes the vector.
  lido.Documentos.reserve(documentos);
  for (const xmlNode* no = lote ? lote->children : nullptr; no; no = no->next) {
    if (!Nome(no, "docZip")) continue;
    TDocZip documento;
    documento.NSU = Atributo(no, "NSU");
    documento.Schema = Atributo(no, "schema");
    std::string gzip;
    // Three refusals share one message: Base64 text longer than kDocZipBase64Maximo, text that
    // does not decode, or a gzip that Gunzip refuses under the kDFeDocZipMaximo limit.
    if (TamanhoTexto(no) > kDocZipBase64Maximo || !Base64Decode(Texto(no), gzip) ||
        !Gunzip(gzip, documento.Xml, kDFeDocZipMaximo)) {
      erro = ErroDocZip(documento.NSU, std::string("não pôde ser descompactado (Base64 de um só gzip de até ")
                                           .append(std::to_string(kDFeDocZipMaximo / 1024))
                                           .append(" KiB)"));
      return false;
    }
    // What its item's reader would refuse refuses the page (commands/DFeItem.h).
    switch (VerificaXmlSeguro(documento.Xml, TXmlLimites{})) {
      case TXmlLeitura::ComDtd:
        erro = ErroDocZip(documento.NSU, "com declaração DTD ou de entidade recusado");
        return false;
      case TXmlLeitura::Grande:
        erro = ErroDocZip(documento.NSU, std::string("com mais de ")
                                             .append(std::to_string(TXmlLimites{}.AtributosPorElemento))
                                             .append(" atributos num elemento recusado"));
        return false;
      case TXmlLeitura::Lido:
      // A malformed document still passes here; only a DTD or an oversize element refuses the
      // page.
      case TXmlLeitura::MalFormado:
        break;
    }
    lido.Documentos.push_back(std::move(documento));
  }
  // retorno gets the page only after every document has passed; any refusal above leaves it empty.
  retorno = std::move(lido);
  return true;
}
