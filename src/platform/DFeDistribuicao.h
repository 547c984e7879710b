#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The messages of the national NFe distribution web service (NFeDistribuicaoDFe,
// operation nfeDistDFeInteresse, SOAP 1.2): the request distDFeInt (layout 1.01) and the
// answer retDistDFeInt with its documents (each Base64 of a gzip file).

// What an answer may hold; more is refused, the answer whole. Together they keep what one
// answer costs in memory to some 60 MiB at worst: its text and tree (16 MiB each at most)
// and its documents (25 MiB at most) while it is read, then the documents and the tree of
// one of them (some 20 MiB) while each is read.
//
// Documents per answer: 50. The answer's schema (retDistDFeInt_v1.01.xsd, NT 2014.002)
// repeats docZip in loteDistDFeInt at most 50 times (maxOccurs="50"), and the service
// sends at most 50 a page.
constexpr std::size_t kDFeDocumentosPorResposta = 50;
// The inflated size of one docZip: 512 KiB. An NFe is authorised in a message of at most
// 500 KB (the authorisation service refuses a longer one with cStat 214, Manual de
// Orientação do Contribuinte), so a full invoice with its protocol (procNFe: the NFe as
// signed and some 1 KB of protNFe) stays below 512 KiB even with its 990 items; summaries
// and events are a few KiB. 50 of them hold 25 MiB.
constexpr std::size_t kDFeDocZipMaximo = 512 * 1024;
// The answer's text: 16 MiB. Its documents are gzip-compressed XML in Base64, so even 50
// invoices of 500 KB (which compress some tenfold) make 5 MiB or so; a real page is tens
// of KiB.
constexpr std::size_t kDFeRespostaMaxima = 16 * 1024 * 1024;
// The answer's markups (its elements, comments and processing instructions): 1,000. A
// real answer has some 70 (the envelope, the status fields and a docZip per document);
// each makes a node of the tree, of some 120 bytes however short its text.
constexpr std::size_t kDFeMarcacoesResposta = 1000;

// The three ways to ask.
enum class TDistDFeConsulta { UltimoNSU, NSU, Chave };

struct TDistDFeIntPedido {
  int TpAmb = 2;          // 1 production, 2 homologation
  int CUFAutor = 0;       // the author's state code (IBGE, two digits)
  std::string CNPJCPF;    // 14 digits (CNPJ) or 11 (CPF)
  TDistDFeConsulta Consulta = TDistDFeConsulta::UltimoNSU;
  std::string NSU;        // UltimoNSU and NSU: 1 to 15 digits, sent as 15
  std::string Chave;      // Chave: the 44-digit access key
};

// A returned document, decoded.
struct TDocZip {
  std::string NSU;     // as sent (15 digits)
  std::string Schema;  // the schema attribute as sent ("resNFe_v1.01.xsd")
  std::string Xml;     // the document's XML text
};

struct TRetDistDFeInt {
  std::string TpAmb;
  std::string CStat;
  std::string XMotivo;
  std::string DhResp;
  std::string UltNSU;
  std::string MaxNSU;
  std::vector<TDocZip> Documentos;
};

// An NSU fit to send and store: 1 to 15 ASCII digits.
bool NSUValido(const std::string& nsu);

// Why the request cannot be built (a field out of its form); empty when it can.
std::string PedidoDistDFeInvalido(const TDistDFeIntPedido& pedido);

// The SOAP 1.2 envelope of the request; the pedido must be valid.
std::string EnvelopeDistDFeInt(const TDistDFeIntPedido& pedido);

// The value of the Content-Type header for the envelope (SOAP 1.2 carries the action).
std::string ContentTypeDistDFeInt();

// Reads the SOAP answer: the retDistDFeInt anywhere in the body, each docZip decoded
// (Base64, then gzip). Parsed as UTF-8 without network access (platform/XmlSeguro.h), and
// refused when it or a document in it declares a document type (DOCTYPE: the only place
// an entity can be declared), so no entity is ever expanded. False with the reason in
// erro (one line) when the text is empty, longer than kDFeRespostaMaxima, not XML, has a
// DOCTYPE, more than kDFeMarcacoesResposta markups or more than 32 attributes on an
// element, carries a SOAP fault, holds no retDistDFeInt or more than
// kDFeDocumentosPorResposta documents, or when a document is not Base64 of exactly one
// gzip member inflating to at most kDFeDocZipMaximo bytes, or has a DOCTYPE or more than
// 32 attributes on an element itself. Retorno is then left empty. A document that is not
// XML is kept as it came (its item reads no field).
bool LeRetDistDFeInt(const std::string& soap, TRetDistDFeInt& retorno, std::string& erro);
