#pragma once

#include <string>

#include "session/UnitPadrao.Data.h"

class TDataSession;

// Status codes of the fiscal documents (NFE.NF_STATUS, NFCE.ID_STATUSNFCE): authorised
// (100, 150 out of time), cancelled (101, 151 out of time), number voided (102).
// Processed: any of them; every other code is a document the tax authority never took.
bool DocumentoAutorizado(int FStatus);
bool DocumentoCancelado(int FStatus);
bool DocumentoInutilizado(int FStatus);
bool DocumentoProcessado(int FStatus);

// The fiscal module: the configuration of the electronic invoices (NFe, model 55, and
// NFCe, model 65) and of their printouts from the product's configuration tables, the
// issuer's certificate and folders, and the XML archive (table XML of the XML database:
// every fiscal XML file under its access key). Logs under "DataOperacao". Created on the
// session for one command and freed after it.
class TDataOperacao : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataOperacao(const TDataModule* owner, TDataSession* session);
  ~TDataOperacao() override;

  // FTpDocto: 1 an issued invoice (issuer from NFE FIdNFe's operation), 2 a purchase
  // (from NFCOMPRA), other: the company. False only when the configuration rows fail to
  // open.
  bool ConfiguraNFe(int FIdNFe, int FTpDocto);
  bool ConfiguraNFCe(int FIdNFCe);
  bool ConfiguraDANFe();
  bool ConfiguraDANFCe();

  // Stores the file under the key (replacing a stored one only with FSubstituir). False
  // when the file does not exist or the key is not a valid key.
  bool ArquivaXML(const std::string& FChave, const std::string& FPathXml, bool FSubstituir);
  // Writes the stored XML of the key to FArquivoXML (blank: the invoice folder of the
  // key's model + key + "-nfe.xml") and returns the written path; empty when the key is
  // not stored or the file could not be written.
  std::string ChaveToArquivoXML(const std::string& FChave, const std::string& FArquivoXML);
  // The PDF of an invoice XML (FArquivoPDF blank: the XML path with ".pdf"); empty when
  // no PDF was made.
  std::string ArquivoXMLToArquivoPDF(const std::string& FArquivoXML, const std::string& FArquivoPDF);
  // The consumer invoice's access key, or for a document known by its events (cancelled,
  // voided, or authorised without a key) the event's file identifier.
  std::string IdArquivoFromNFCe(int FIdNFCe);
};
