#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An electronic invoice as its printout needs it, read from the XML (LeDocumentoFiscal):
// the NFe (model 55) and the NFCe (model 65) share the layout 4.00 of the tax
// authority, so one structure serves both. Every field holds the XML's text as it stands
// (amounts with a dot, moments in ISO 8601); what a field that the XML leaves out holds
// is the empty text. Formatting for the page is FormatoFiscal's.

struct TEnderecoFiscal {
  std::string Logradouro, Numero, Complemento, Bairro, Municipio, UF, CEP, Fone;
};

// The issuer (emit) or the recipient (dest).
struct TParticipanteFiscal {
  std::string Nome;           // xNome
  std::string Fantasia;       // xFant
  std::string CNPJ;           // CNPJ, or CPF when the person has one instead
  std::string CPF;
  std::string IdEstrangeiro;  // idEstrangeiro of a foreign recipient
  std::string IE;             // IE
  std::string IEST;           // IEST: state registration as tax substitute
  std::string Email;          // email of the recipient
  TEnderecoFiscal Endereco;
};

struct TItemFiscal {
  std::string Numero;  // nItem
  std::string Codigo, Descricao, NCM, CFOP, Unidade;  // cProd, xProd, NCM, CFOP, uCom
  std::string Quantidade, ValorUnitario, ValorTotal;  // qCom, vUnCom, vProd
  std::string Desconto;                               // vDesc
  std::string CST;  // orig + CST, or orig + CSOSN under the simple regime
  std::string BaseICMS, ValorICMS, AliquotaICMS;      // vBC, vICMS, pICMS
  std::string ValorIPI, AliquotaIPI;                  // IPI/IPITrib vIPI, pIPI
  std::string InfAdProd;                              // infAdProd
};

struct TTotaisFiscal {
  std::string BaseICMS, ValorICMS, BaseICMSST, ValorICMSST;  // vBC, vICMS, vBCST, vST
  std::string ValorProdutos, Frete, Seguro, Desconto, Outros, ValorIPI;  // vProd vFrete vSeg vDesc vOutro vIPI
  std::string ValorNota;         // vNF
  std::string TributosAprox;     // vTotTrib
};

struct TPagamentoFiscal {
  std::string Forma;  // tPag (two digits)
  std::string Valor;  // vPag
};

struct TDuplicataFiscal {
  std::string Numero, Vencimento, Valor;  // nDup, dVenc, vDup
};

struct TTransporteFiscal {
  std::string ModalidadeFrete;  // modFrete
  std::string Nome, CNPJ, IE, Endereco, Municipio, UF;  // transporta
  std::string Quantidade, Especie, PesoBruto, PesoLiquido;  // first vol
};

struct TProtocoloFiscal {
  std::string Numero;      // nProt
  std::string Recebimento; // dhRecbto
  std::string Status;      // cStat
  std::string Motivo;      // xMotivo
};

struct TDocumentoFiscal {
  int Modelo = 0;          // 55 or 65
  std::string Chave;       // the 44 digits of the access key
  std::string Numero, Serie;      // nNF, serie
  std::string Emissao;            // dhEmi
  std::string SaidaEntrada;       // dhSaiEnt
  std::string NaturezaOperacao;   // natOp
  std::string TipoOperacao;       // tpNF: 0 entry, 1 exit
  std::string Ambiente;           // tpAmb: 1 production, 2 homologation
  std::string TipoEmissao;        // tpEmis: 1 normal, others contingency
  TParticipanteFiscal Emitente;
  TParticipanteFiscal Destinatario;  // Nome empty: none in the XML
  std::vector<TItemFiscal> Itens;
  TTotaisFiscal Totais;
  std::vector<TPagamentoFiscal> Pagamentos;
  std::string Troco;                 // vTroco
  TTransporteFiscal Transporte;
  std::string FaturaNumero, FaturaOriginal, FaturaDesconto, FaturaLiquido;  // cobr/fat
  std::vector<TDuplicataFiscal> Duplicatas;
  std::string InfComplementar;       // infAdic/infCpl
  std::string InfFisco;              // infAdic/infAdFisco
  std::string QrCode;                // infNFeSupl/qrCode (NFCe)
  std::string UrlChave;              // infNFeSupl/urlChave (NFCe)
  TProtocoloFiscal Protocolo;        // protNFe/infProt; Numero empty when not authorised
};

// The largest invoice XML file read: the tax authority takes no message over 500 KB.
inline constexpr std::size_t kTamanhoMaximoXmlFiscal = 1024 * 1024;

// Reads the invoice XML at path (an nfeProc with its NFe and protNFe, or a bare NFe) into
// documento. False with erro saying why for a file that cannot be read or is larger than
// kTamanhoMaximoXmlFiscal, is not well
// formed XML, is not an NFe of model 55 or 65 in the namespace of the tax authority
// with a 44-digit key, or has a number the printouts show outside its type of the layout
// (ConfereValoresFiscais: "Valor fora do leiaute em vNF: 1e62"). The parser loads nothing from the network, reads no DTD and
// expands no entity.
bool LeDocumentoFiscal(const std::string& path, TDocumentoFiscal& documento, std::string& erro);
// The same for the XML's text; origem names it in erro.
bool LeTextoDocumentoFiscal(const std::string& texto, const std::string& origem, TDocumentoFiscal& documento,
                            std::string& erro);
