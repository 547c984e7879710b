#pragma once

#include <string>
#include <vector>

// The messages of the national NFe distribution web service (NFeDistribuicaoDFe,
// operation nfeDistDFeInteresse, SOAP 1.2): the request distDFeInt (layout 1.01) and the
// answer retDistDFeInt with its documents (each Base64 of a gzip file).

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
// (Base64, then gzip). Parsed without network access and without expanding entities.
// False with the reason in erro when the text is not XML, carries a SOAP fault, holds no
// retDistDFeInt, or a document cannot be decoded.
bool LeRetDistDFeInt(const std::string& soap, TRetDistDFeInt& retorno, std::string& erro);
