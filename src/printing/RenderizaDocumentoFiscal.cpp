/*
 * Reads an invoice XML, settles the layout name against the model, loads the optional logo, and
 * draws the model's printout into a cairo PDF whose bytes pass through Escreve into an AtomicFile.
 * The file is created, drawn and finished, and only then committed. Any failure before Commit
 * returns false with erro set and logged, and it never commits a partial PDF.
 */
#include "printing/RenderizaDocumentoFiscal.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <exception>
#include <string>

#include "common/AtomicFile.h"
#include "printing/DocumentoFiscal.h"
#include "printing/ImagemLogo.h"
#include "printing/LayoutDanfce.h"
#include "printing/LayoutDanfe.h"
#include "runtime/LogLines.h"

namespace {

constexpr const char* kLayoutsNFe[] = {"DANFeRetrato", "DANFeRetratoNovo"};
constexpr const char* kLayoutNFCe = "DANFeNFCe";

// Cairo's PDF output goes straight into the temporary file.
struct TSaida {
  AtomicFile Arquivo;
  std::string Falha;
};

cairo_status_t Escreve(void* destino, const unsigned char* dados, unsigned int tamanho) {
  auto* saida = static_cast<TSaida*>(destino);
  // After the first failed write, every later write fails at once, so the first message is the one
  // kept.
  if (!saida->Falha.empty()) return CAIRO_STATUS_WRITE_ERROR;
  if (const Result r = saida->Arquivo.Write(dados, tamanho); !r) {
    saida->Falha = r.Message();
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Draws the printout into saida's file and finishes it; false with motivo (cairo's own
// words, or the write's failure) when a page lost its drawing or the PDF was not
// written whole.
bool DesenhaPdf(const TDocumentoFiscal& documento, const TOpcoesDanfe& opcoes, cairo_surface_t* logo, TSaida& saida,
                std::string& motivo) {
  // saida is the callback's closure and outlives this surface, which is local to the function.
  const TSuperficie pdf(cairo_pdf_surface_create_for_stream(Escreve, &saida, 1.0, 1.0));
  const std::string titulo = (documento.Modelo == 65 ? "DANFE NFC-e " : "DANFE ") + documento.Chave;
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, titulo.c_str());
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR, opcoes.Sistema.c_str());
  TFalhaDesenho falha;
  try {
    // Model 65 takes the NFC-e drawing and every other model the DANFE; an exception from either
    // becomes motivo.
    falha = documento.Modelo == 65 ? DesenhaDanfce(pdf.get(), documento, opcoes, logo)
                                   : DesenhaDanfe(pdf.get(), documento, opcoes, logo);
  } catch (const std::exception& e) {
    motivo = e.what();
    return false;
  }
  if (falha) {
    motivo = "página " + std::to_string(falha.Pagina) + ": " + cairo_status_to_string(falha.Estado);
    return false;
  }
  // Finishing flushes the rest of the PDF through Escreve, so write failures can appear only now.
  // When both are set, saida.Falha is preferred as the more exact reason.
  cairo_surface_finish(pdf.get());
  const cairo_status_t estado = cairo_surface_status(pdf.get());
  if (estado != CAIRO_STATUS_SUCCESS || !saida.Falha.empty()) {
    motivo = saida.Falha.empty() ? std::string(cairo_status_to_string(estado)) : saida.Falha;
    return false;
  }
  return true;
}

}  // namespace

const char* LayoutPadrao(int modelo) { return modelo == 65 ? kLayoutNFCe : kLayoutsNFe[0]; }

bool LayoutConhecido(int modelo, const std::string& nome) {
  if (modelo == 65) return nome == kLayoutNFCe;
  for (const char* layout : kLayoutsNFe) {
    if (nome == layout) return true;
  }
  return false;
}

bool RenderizaDocumentoFiscal(const std::string& xmlPath, const std::string& pdfPath, const TOpcoesDanfe& opcoes,
                              std::string& erro) {
  const LogScope log("DanfePdf", "RenderizaDocumentoFiscal");
  log.Value("Arquivo XML", xmlPath);
  log.Value("Arquivo PDF", pdfPath);
  erro.clear();

  TDocumentoFiscal documento;
  if (!LeDocumentoFiscal(xmlPath, documento, erro)) {
    log.Error(erro);
    return false;
  }
  log.Value("Chave", documento.Chave);
  log.Value("Modelo", documento.Modelo);
  std::string layout = opcoes.Layout;
  // An empty or unknown name falls back to the model's standard layout, and only a non-empty one
  // is logged.
  if (!LayoutConhecido(documento.Modelo, layout)) {
    if (!layout.empty()) {
      log.Line("-Layout desconhecido para o modelo " + std::to_string(documento.Modelo) + " (" + layout +
               "), usado o padrão;");
    }
    layout = LayoutPadrao(documento.Modelo);
  }
  log.Value("Layout", layout);

  TSuperficie logo;
  if (!opcoes.Logo.empty()) {
    std::string motivo;
    logo = CarregaLogo(opcoes.Logo, motivo);
    if (!logo) log.Value("Logotipo ignorado", opcoes.Logo + " (" + motivo + ")");
  }

  TSaida saida;
  if (const Result r = saida.Arquivo.Create(pdfPath, 0644); !r) {
    erro = r.Message();
    log.Error(erro);
    return false;
  }
  // At this point the PDF is complete but not yet at pdfPath; Commit below publishes it.
  if (!DesenhaPdf(documento, opcoes, logo.get(), saida, erro)) {
    erro = "Não foi possível gerar o PDF " + pdfPath + " (" + erro + ")";
    log.Error(erro);
    return false;
  }
  if (const Result r = saida.Arquivo.Commit(); !r) {
    erro = r.Message();
    log.Error(erro);
    return false;
  }
  log.Result();
  return true;
}
