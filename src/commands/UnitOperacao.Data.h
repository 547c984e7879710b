#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commands/DFeConsultaTipo.h"
#include "commands/DFeItem.h"
#include "commands/NFeConfiguracoes.h"
#include "platform/DFeDistribuicaoCliente.h"
#include "session/UnitPadrao.Data.h"
#include "session/db/TQuery.h"
#include "session/db/TRowSet.h"

class TDataSession;
class TCertificadoNFe;
class TRenderizadorPdf;
class LogScope;

// Status codes of the fiscal documents (NFE.NF_STATUS, NFCE.ID_STATUSNFCE): authorised
// (100, 150 out of time), cancelled (101, 151 out of time), number voided (102).
// Processed: any of them; every other code is a document the tax authority never took.
bool DocumentoAutorizado(int FStatus);
bool DocumentoCancelado(int FStatus);
bool DocumentoInutilizado(int FStatus);
bool DocumentoProcessado(int FStatus);

// The issuer of the fiscal documents being handled (VIEW_DADOS_PESSOA_NF).
struct TEmitenteNF {
  int IdPessoa = 0;
  std::string Nome;  // XNOME as stored; folders use it only through NomeArquivoSeguro
  std::string UF;
};

// The fiscal module: the configuration of the electronic invoices (NFe, model 55, and
// NFCe, model 65) and of their printouts from the product's configuration tables, the
// issuer's certificate and folders, and the XML archive (table XML of the XML database:
// every fiscal XML file under its access key). Logs under "DataOperacao". Created on the
// session for one command and freed after it.
//
// Access keys (44 digits) and event file ids (letters and digits) are checked before
// they reach SQL or a path and are always bound as text; anything else is refused with a
// log line. Errors of the database layer are not caught and reach the caller.
class TDataOperacao : public TDataPadrao {
 public:
  // owner may be null; session is borrowed, null meaning the global DataSession.
  TDataOperacao(const TDataModule* owner, TDataSession* session);
  ~TDataOperacao() override;

  // FTpDocto: 1 an issued invoice (issuer from NFE FIdNFe's operation), 2 a purchase
  // (from NFCOMPRA), other: the company. False when SYSTEM_CONFIG_NFE or
  // SYSTEM_CONFIG_NFCOMPRA row 1 cannot be read (statement failed or row missing).
  bool ConfiguraNFe(int FIdNFe, int FTpDocto);
  // The issuer from NFCE FIdNFCe's operation; false when CONFIG_NFCE row 1 cannot be read.
  bool ConfiguraNFCe(int FIdNFCe);
  // Applies the certificate row read by the last ConfiguraNFe/ConfiguraNFCe: a PFX
  // (TIPO 1) that opens with its password becomes Certificado(); anything else leaves it
  // unset, with the reason logged.
  void ConfiguraNFeCertificado();
  // False when SYSTEM_CONFIG_NFE row 1 cannot be read.
  bool ConfiguraDANFe();
  // Always true.
  bool ConfiguraDANFCe();
  // Fixed values; nothing in the system calls them.
  bool ConfiguraCTe();
  bool ConfiguraDACTe();

  // Stores the file under the key (replacing a stored one only with FSubstituir). False
  // when the file does not exist or the key is not a valid key.
  bool ArquivaXML(const std::string& FChave, const std::string& FPathXml, bool FSubstituir);
  // The XML text re-serialized into PastaExec + "Temp/temp.xml"; the path, empty when the
  // text is not well-formed XML or the file could not be written.
  std::string StringToXML(const std::string& FString);
  // The XML file's text re-serialized; empty when it is missing or not well-formed.
  std::string StringFromXML(const std::string& FArquivoXML);
  // Writes the stored XML of the key to FArquivoXML (blank: the invoice folder of the
  // key's model + key + "-nfe.xml") and returns the written path; empty when the key is
  // not stored or the file could not be written.
  std::string ChaveToArquivoXML(const std::string& FChave, const std::string& FArquivoXML);
  // The PDF of an invoice XML (FArquivoPDF blank: the XML path with ".pdf"); empty when
  // no PDF was made.
  std::string ArquivoXMLToArquivoPDF(const std::string& FArquivoXML, const std::string& FArquivoPDF);
  // ChaveToArquivoXML into the invoice folder, then its PDF; empty when either fails.
  std::string ChaveToArquivoPDF(const std::string& FChave, const std::string& FArquivoPDF);
  // Writes the stored XML of the key to documents folder + company name + "/Terceiros/20"
  // + the key's year + "/" + its month + "/" + key + "-nfe.xml"; the path, empty when not
  // written.
  std::string ArquivoFromXML(const std::string& FChave);
  // The consumer invoice's access key, or for a document known by its events (cancelled,
  // voided, or authorised without a key) the event's file identifier.
  std::string IdArquivoFromNFCe(int FIdNFCe);

  // The DFe distribution: the documents addressed to the company, fetched from the
  // national distribution service by last NSU from SYSTEM_CONFIG_NFCOMPRA.ULTIMO_NSU and
  // recorded in the purchase-manifest tables, one DFE_CONSULTA row per query. The loop
  // ends at the maximum NSU, when an answer's NSU does not advance, or after
  // MAX_CONSULTAS queries; true when it reached the maximum NSU in fewer than
  // MAX_CONSULTAS - 1 queries, and when a request failed in transport (logged). False
  // when the configuration failed, there is no internet, the request could not be made,
  // or the service answered other than 138. Database errors reach the caller.
  bool ComandoDFeDistribuicaoConsulta();
  // One query by last NSU, by one NSU (FNSU) or by one key (FChave), logged in
  // DFE_CONSULTA with its answer; on 138 the first full invoice returned is stored in the
  // XML archive. True when the service answered.
  bool ComandoDFeDistribuicaoConsulta(TDistrDFeTipo FTipo, const std::string& FChave, const std::string& FNSU);
  // The registrations of the returned item FItem by its schema: the invoice's manifest row
  // by key (updated when it exists), the full invoice also into the XML archive, and each
  // event as a new event row. False when the item's key is not a valid key.
  bool DFeDistribuicaoRegistraResumoNFe(int FItem);
  bool DFeDistribuicaoRegistraProcessoNFe(int FItem);
  bool DFeDistribuicaoRegistraResumoEventoNFe(int FItem);
  bool DFeDistribuicaoRegistraProcessoEventoNFe(int FItem);
  // The items of the last answer.
  const std::vector<TItemDFe>& ItensDFe() const { return FItensDFe; }

  // What the configurations set, for the components that use them.
  const TConfiguracoesNFe& ConfiguracoesNFe() const { return FConfiguracoesNFe; }
  const TConfiguracaoDANFe& ConfiguracaoDANFe() const { return FDANFe; }
  const TConfiguracaoDANFe& ConfiguracaoDANFCe() const { return FDANFCe; }
  TDANFeAnexado DANFeAnexado() const { return FDANFeAnexado; }
  const TConfiguracoesCTe& ConfiguracoesCTe() const { return FConfiguracoesCTe; }
  const TConfiguracaoDACTe& ConfiguracaoDACTe() const { return FDACTe; }
  // The issuer's parsed certificate; null when none was configured or it did not open.
  const TCertificadoNFe* Certificado() const { return FCertificado.get(); }
  const TEmitenteNF& Emitente() const { return FEmitente; }
  // The file last stored by ArquivaXML.
  const std::string& UltimoArquivoXML() const { return FUltimoArquivoXML; }

  TQuery QryConfigNFe{"QryConfigNFe"};
  TRowSet CdsConfigNFe{"CdsConfigNFe", &QryConfigNFe};
  TQuery QryConfigNFCompra{"QryConfigNFCompra"};
  TRowSet CdsConfigNFCompra{"CdsConfigNFCompra", &QryConfigNFCompra};
  TQuery QryConfigNFCe{"QryConfigNFCe"};
  TRowSet CdsConfigNFCe{"CdsConfigNFCe", &QryConfigNFCe};

 private:
  // The issuer: person 1, or the issuer of the document's operation when documento
  // ("NFE", "NFCOMPRA", "NFCE") and a positive id are given.
  void CarregaEmitente(const std::string& documento, int FIdDocumento);
  // Person 1 as issuer unless one is loaded already.
  void GaranteEmitente();
  // The issuer's name as one path component.
  std::string NomePasta() const;
  // The issuer's CONFIG_CERTIFICADO row into FQryCertificado.
  void LeCertificado();
  // No certificate: a previous issuer's must not stay behind.
  void LimpaCertificado();
  // Opens a single-row configuration; false when the statement failed or found no row.
  bool AbreConfiguracao(TRowSet& rowSet, TQuery& query, const std::string& sql);
  // The "-NFe.Configuracoes.<group>.<name> = <value>;" lines of ConfiguraNFe.
  void RegistraParametrosNFe(const LogScope& log);
  // Writes bytes to the path (folder created, atomically); false with the reason logged.
  bool GravaArquivo(const std::string& caminho, const std::string& dados);

  // One request to the distribution service with the configured certificate, endpoint
  // and CA file.
  TDFeDistribuicaoResultado ConsultaDistribuicaoDFe(const TDistDFeIntPedido& pedido);
  // The "Verificação" step of a distribution command: the NFe configuration; false (logged)
  // when it cannot be made.
  bool PreparaDistribuicaoDFe(const LogScope& log);
  // The request of the company for the configured environment.
  TDistDFeIntPedido PedidoDistribuicaoDFe();
  // Writes the invoice's manifest row of the item (updating the key's row); its id.
  int GravaManifestoDFe(const TItemDFe& item, int idEmitente);
  // Appends the event's row.
  void GravaEventoDFe(const TItemDFe& item, const TEventoDFe& evento);
  // The item's log file below PastaExec()/Log.
  void GravaLogItemDFe(int FItem);
  // The item, or null (logged) when FItem is out of range.
  const TItemDFe* ItemDFe(int FItem, const LogScope& log) const;

  std::vector<TItemDFe> FItensDFe;
  TConfiguracoesNFe FConfiguracoesNFe;
  TConfiguracaoDANFe FDANFe;
  TConfiguracaoDANFe FDANFCe;
  TDANFeAnexado FDANFeAnexado = TDANFeAnexado::Nenhum;
  TConfiguracoesCTe FConfiguracoesCTe;
  TConfiguracaoDACTe FDACTe;
  std::unique_ptr<TCertificadoNFe> FCertificado;
  std::unique_ptr<TQuery> FQryCertificado;
  std::unique_ptr<TRenderizadorPdf> FRenderizador;
  TEmitenteNF FEmitente;
  std::string FUltimoArquivoXML;
};
