#pragma once

#include <string>
#include <vector>

#include "platform/DFeDistribuicao.h"

// The documents the distribution service returns, by their schema.
enum TSchemaDFe { schOutro, schresNFe, schresEvento, schprocNFe, schprocEventoNFe };

// Its enumerator's name ("schresNFe"; "schOutro" for any other schema).
std::string SchemaDFeToStr(TSchemaDFe schema);
// The kind named by the schema attribute ("resNFe_v1.01.xsd" is schresNFe).
TSchemaDFe SchemaDFeFromAtributo(const std::string& atributo);

// The invoice of a summary (resNFe) or of a full invoice (nfeProc): moments as sent
// ("2024-03-10T09:15:00-03:00"), numbers as text.
struct TResDFe {
  std::string chDFe;
  std::string CNPJCPF;
  std::string xNome;
  std::string IE;
  std::string dhEmi;
  std::string tpNF;
  std::string vNF;
  std::string cSitDFe;  // 1 authorised, 2 denied, 3 cancelled
  std::string dhRecbto;
};

// An event, from its summary (resEvento) or its full form (procEventoNFe).
struct TEventoDFe {
  std::string Id;  // the registration's identifier (retEvento's infEvento Id)
  std::string cOrgao;
  std::string CNPJCPF;
  std::string chDFe;
  std::string dhEvento;
  std::string tpEvento;
  std::string nSeqEvento;
  std::string xEvento;
  std::string dhRegEvento;
  std::string nProt;
};

struct TItemDFe {
  std::string NSU;
  TSchemaDFe Schema = schOutro;
  std::string Xml;
  TResDFe resDFe;           // resNFe and procNFe
  TEventoDFe resEvento;     // resEvento
  TEventoDFe procEvento;    // procEventoNFe
};

// The item of a returned document, its fields read from its XML (platform/XmlSeguro.h:
// as UTF-8, without network); fields the XML lacks stay empty. An XML that declares a
// DOCTYPE or has more than 32 attributes on an element is refused: its item is schOutro
// with no XML, so it is neither registered nor stored. The document is taken (moved from
// when the caller moves it), so its XML is not held twice.
TItemDFe LeItemDFe(TDocZip documento);

// The moment of a fiscal date-time ("2024-03-10T09:15:00-03:00", the offset ignored: the
// wall time as the issuer wrote it); false when it is not one.
bool MomentoDFe(const std::string& texto, double& momento);
