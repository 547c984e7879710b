#include "platform/DFeDistribuicao.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/Base64.h"
#include "common/ChaveAcesso.h"
#include "common/Gzip.h"
#include "common/TextHelpers.h"

namespace {

const char* const kNsSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const char* const kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe";
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";
// A distributed document is some tens of KiB; this bounds a hostile one.
constexpr std::size_t kDocumentoMaximo = 32u * 1024 * 1024;
// NONET: no network; without NOENT and DTDLOAD no entity is expanded nor any DTD read.
constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

const xmlChar* X(const char* texto) { return reinterpret_cast<const xmlChar*>(texto); }

bool SoDigitos(const std::string& texto) {
  return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Com15Digitos(const std::string& nsu) { return std::string(15 - nsu.size(), '0') + nsu; }

bool Nome(const xmlNode* no, const char* nome) {
  return no->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(no->name), nome) == 0;
}

bool NoEspaco(const xmlNode* no, const char* espaco) {
  return no->ns && no->ns->href && std::strcmp(reinterpret_cast<const char*>(no->ns->href), espaco) == 0;
}

// The first element of that name and namespace at or below the node, depth first.
const xmlNode* Procura(const xmlNode* no, const char* nome, const char* espaco) {
  for (; no; no = no->next) {
    if (Nome(no, nome) && NoEspaco(no, espaco)) return no;
    if (const xmlNode* achado = Procura(no->children, nome, espaco)) return achado;
  }
  return nullptr;
}

const xmlNode* Filho(const xmlNode* pai, const char* nome) {
  for (const xmlNode* no = pai->children; no; no = no->next)
    if (Nome(no, nome)) return no;
  return nullptr;
}

std::string Texto(const xmlNode* no) {
  if (!no) return {};
  xmlChar* conteudo = xmlNodeGetContent(no);
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return texto;
}

std::string Atributo(const xmlNode* no, const char* nome) {
  xmlChar* valor = xmlGetProp(no, X(nome));
  std::string texto = valor ? reinterpret_cast<const char*>(valor) : "";
  xmlFree(valor);
  return texto;
}

void Elemento(xmlNode* pai, xmlNs* ns, const char* nome, const std::string& valor) {
  xmlNewTextChild(pai, ns, X(nome), X(valor.c_str()));
}

}  // namespace

bool NSUValido(const std::string& nsu) { return !nsu.empty() && nsu.size() <= 15 && SoDigitos(nsu); }

std::string PedidoDistDFeInvalido(const TDistDFeIntPedido& pedido) {
  if (pedido.TpAmb != 1 && pedido.TpAmb != 2)
    return std::string("ambiente inválido (").append(std::to_string(pedido.TpAmb)).append(")");
  if (pedido.CUFAutor < 11 || pedido.CUFAutor > 99)
    return std::string("código da UF inválido (").append(std::to_string(pedido.CUFAutor)).append(")");
  if ((pedido.CNPJCPF.size() != 14 && pedido.CNPJCPF.size() != 11) || !SoDigitos(pedido.CNPJCPF))
    return "CNPJ/CPF inválido";
  if (pedido.Consulta == TDistDFeConsulta::Chave) {
    if (!ChaveAcessoValida(pedido.Chave)) return "chave de acesso inválida";
  } else if (!NSUValido(pedido.NSU)) {
    return "NSU inválido";
  }
  return {};
}

std::string ContentTypeDistDFeInt() {
  return std::string("application/soap+xml; charset=utf-8; action=\"") + kNsWsdl + "/nfeDistDFeInteresse\"";
}

std::string EnvelopeDistDFeInt(const TDistDFeIntPedido& pedido) {
  Documento doc(xmlNewDoc(X("1.0")), xmlFreeDoc);
  xmlNode* envelope = xmlNewDocNode(doc.get(), nullptr, X("Envelope"), nullptr);
  xmlDocSetRootElement(doc.get(), envelope);
  xmlNs* soap = xmlNewNs(envelope, X(kNsSoap12), X("soap12"));
  xmlSetNs(envelope, soap);
  xmlNode* body = xmlNewChild(envelope, soap, X("Body"), nullptr);
  xmlNode* operacao = xmlNewChild(body, nullptr, X("nfeDistDFeInteresse"), nullptr);
  xmlSetNs(operacao, xmlNewNs(operacao, X(kNsWsdl), nullptr));
  xmlNode* dados = xmlNewChild(operacao, operacao->ns, X("nfeDadosMsg"), nullptr);
  xmlNode* dist = xmlNewChild(dados, nullptr, X("distDFeInt"), nullptr);
  xmlNs* nfe = xmlNewNs(dist, X(kNsNFe), nullptr);
  xmlSetNs(dist, nfe);
  xmlNewProp(dist, X("versao"), X("1.01"));
  Elemento(dist, nfe, "tpAmb", std::to_string(pedido.TpAmb));
  Elemento(dist, nfe, "cUFAutor", std::to_string(pedido.CUFAutor));
  Elemento(dist, nfe, pedido.CNPJCPF.size() == 11 ? "CPF" : "CNPJ", pedido.CNPJCPF);
  switch (pedido.Consulta) {
    case TDistDFeConsulta::UltimoNSU:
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
  xmlDocDumpMemoryEnc(doc.get(), &memoria, &tamanho, "utf-8");
  std::string texto(reinterpret_cast<const char*>(memoria), static_cast<std::size_t>(tamanho));
  xmlFree(memoria);
  return texto;
}

bool LeRetDistDFeInt(const std::string& soap, TRetDistDFeInt& retorno, std::string& erro) {
  retorno = TRetDistDFeInt{};
  erro.clear();
  if (soap.empty()) {
    erro = "resposta vazia";
    return false;
  }
  Documento doc(xmlReadMemory(soap.data(), static_cast<int>(soap.size()), "retDistDFeInt.xml", nullptr, kOpcoes),
                xmlFreeDoc);
  const xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz) {
    erro = "resposta não é XML";
    return false;
  }
  if (const xmlNode* falha = Procura(raiz, "Fault", kNsSoap12)) {
    const xmlNode* razao = Procura(falha->children, "Text", kNsSoap12);
    erro = std::string("SOAP Fault: ").append(Trim(Texto(razao ? razao : falha)));
    return false;
  }
  const xmlNode* ret = Procura(raiz, "retDistDFeInt", kNsNFe);
  if (!ret) {
    erro = "resposta sem retDistDFeInt";
    return false;
  }
  retorno.TpAmb = Trim(Texto(Filho(ret, "tpAmb")));
  retorno.CStat = Trim(Texto(Filho(ret, "cStat")));
  retorno.XMotivo = Trim(Texto(Filho(ret, "xMotivo")));
  retorno.DhResp = Trim(Texto(Filho(ret, "dhResp")));
  retorno.UltNSU = Trim(Texto(Filho(ret, "ultNSU")));
  retorno.MaxNSU = Trim(Texto(Filho(ret, "maxNSU")));
  if (const xmlNode* lote = Filho(ret, "loteDistDFeInt")) {
    for (const xmlNode* no = lote->children; no; no = no->next) {
      if (!Nome(no, "docZip")) continue;
      TDocZip documento;
      documento.NSU = Atributo(no, "NSU");
      documento.Schema = Atributo(no, "schema");
      std::string gzip;
      if (!Base64Decode(Texto(no), gzip) || !Gunzip(gzip, documento.Xml, kDocumentoMaximo)) {
        erro = std::string("docZip do NSU ").append(documento.NSU).append(" não pôde ser descompactado");
        return false;
      }
      retorno.Documentos.push_back(std::move(documento));
    }
  }
  return true;
}
