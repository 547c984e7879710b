/*
 * Turns an NFe/NFCe XML file into a PDF with the renderer. It returns the PDF path only when that
 * file exists afterwards. ChaveToArquivoPDF first writes the key's stored XML to its default place
 * through ChaveToArquivoXML, then passes that file on to ArquivoXMLToArquivoPDF.
 */
#include <filesystem>
#include <string>
#include <system_error>

#include "commands/RenderizadorPdf.h"
#include "commands/UnitOperacao.Apoio.h"
#include "commands/UnitOperacao.Data.h"
#include "commands/XmlDocumento.h"
#include "common/TextHelpers.h"
#include "runtime/LogLines.h"

std::string TDataOperacao::ArquivoXMLToArquivoPDF(const std::string& FArquivoXML, const std::string& FArquivoPDF) {
  LogScope log(Name(), "ArquivoXMLToArquivoPDF");
  std::string pdf = FArquivoPDF;
  // An empty target puts the PDF beside the XML, for example /x/K-nfe.xml gives /x/K-nfe.pdf.
  if (Blank(pdf)) pdf = std::filesystem::path(FArquivoXML).replace_extension(".pdf").string();
  log.Value("Arquivo XML", FArquivoXML);
  log.Value("Arquivo PDF", pdf);
  std::error_code erro;
  const std::filesystem::path pasta = std::filesystem::path(pdf).parent_path();
  if (!pasta.empty()) std::filesystem::create_directories(pasta, erro);
  std::string texto, documento;
  if (!LeArquivo(FArquivoXML, texto) || !XmlNormalizado(texto, documento)) {
    log.Line("-XML inválido;");
    return {};
  }
  // This is a copy of the stored configuration, so the folder and preview changes below stay local
  // to this call.
  TConfiguracaoDANFe danfe = FDANFeAnexado == TDANFeAnexado::DANFCe ? FDANFCe : FDANFe;
  danfe.PathPDF = pasta.string();
  danfe.MostraPreview = false;
  FRenderizador->Renderiza(FArquivoXML, pdf, danfe);
  // Success is judged by the PDF being on disk after rendering.
  const std::string resultado = std::filesystem::is_regular_file(pdf, erro) ? pdf : std::string();
  log.Result(resultado);
  return resultado;
}

std::string TDataOperacao::ChaveToArquivoPDF(const std::string& FChave, const std::string& FArquivoPDF) {
  LogScope log(Name(), "ChaveToArquivoPDF");
  log.Value("FChave", FChave);
  const std::string xml = ChaveToArquivoXML(FChave, "");
  if (xml.empty()) return {};
  const std::string resultado = ArquivoXMLToArquivoPDF(xml, FArquivoPDF);
  log.Result(resultado);
  return resultado;
}
