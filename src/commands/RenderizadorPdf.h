#pragma once

#include <memory>
#include <string>

#include "commands/NFeConfiguracoes.h"

// What turns an invoice XML into its printed form (DANFE/DANFCE) as PDF.
class TRenderizadorPdf {
 public:
  virtual ~TRenderizadorPdf() = default;
  // Writes the PDF of the XML file to arquivoPdf with the printed form's settings;
  // true when it made the file.
  virtual bool Renderiza(const std::string& arquivoXml, const std::string& arquivoPdf,
                         const TConfiguracaoDANFe& danfe) = 0;
};

// The renderer of this build. This system has none yet: the one returned logs
// "-Nenhum gerador de PDF disponível neste sistema;" and makes nothing.
std::unique_ptr<TRenderizadorPdf> CriaRenderizadorPdf();
