#pragma once

#include <memory>
#include <string>

#include "commands/NFeConfiguracoes.h"
#include "printing/OpcoesDanfe.h"

// What turns an invoice XML into its printed form (DANFE/DANFCE) as PDF.
class TRenderizadorPdf {
 public:
  virtual ~TRenderizadorPdf() = default;
  // Writes the PDF of the XML file to arquivoPdf with the printed form's settings;
  // true when it made the file.
  virtual bool Renderiza(const std::string& arquivoXml, const std::string& arquivoPdf,
                         const TConfiguracaoDANFe& danfe) = 0;
};

// The renderer of this build: the printing layer's (RenderizaDocumentoFiscal), which
// draws the DANFE of an NFe and the DANFE NFC-e of an NFCe by the model in the XML, and
// logs under "DanfePdf" why an XML that is not an invoice has no PDF.
std::unique_ptr<TRenderizadorPdf> CriaRenderizadorPdf();

// The printed form's settings as the printing layer takes them: the report template's
// name ("Reports/DANFeRetratoNovo.fr3") is the layout's; margins, watermark, copies,
// logo, stub position (PosCanhoto 1: footer), system name, billing block, expanded
// additional data, the tax text (ChaveTributos) and the border width carry over. The
// settings of the report tool itself (preview, status, continuous form, print type,
// user, e-mail, the tax percentage kind) have nothing to act on in a PDF.
TOpcoesDanfe OpcoesDanfe(const TConfiguracaoDANFe& danfe);
