#pragma once

#include <string>

#include "printing/OpcoesDanfe.h"

// The printout of an invoice XML as a PDF: the DANFE for an NFe (model 55), the DANFE
// NFC-e for an NFCe (model 65), by the model in the XML; the layout name of opcoes only
// chooses among the layouts of that model (see TOpcoesDanfe::Layout).
//
// True only when the whole PDF was written at pdfPath (published atomically, replacing
// a file there; its folder must exist). False with erro saying why for an XML that
// cannot be read or is not an invoice, for a page whose drawing cairo gave up (cairo's
// reason and the page's number in erro, never a page drawn half-way) and for a PDF
// that could not be written: no file
// is then left at pdfPath (one already there stays as it was). A logo that is missing
// or unreadable is left out with a log line; the rest is drawn. Logs under "DanfePdf".
bool RenderizaDocumentoFiscal(const std::string& xmlPath, const std::string& pdfPath, const TOpcoesDanfe& opcoes,
                              std::string& erro);

// The layout names this renderer knows for a model; an empty name or any other is
// replaced by the model's standard one (the first).
const char* LayoutPadrao(int modelo);
bool LayoutConhecido(int modelo, const std::string& nome);
