#pragma once

#include <cairo.h>

#include "printing/DocumentoFiscal.h"
#include "printing/OpcoesDanfe.h"
#include "printing/Pagina.h"

// The DANFE of an NFe (model 55), portrait A4: the stub at the head or foot of the first
// sheet as the options say; the issuer, the document's identification with the access
// key's Code 128 barcode, the operation and its authorisation protocol; the recipient;
// the billing; the tax totals; the carrier; the items; the additional data. Items that
// do not fit continue on further sheets, each with the header again and "FOLHA n/m".
// Draws every copy's pages on pdf (a cairo PDF surface); logo may be null. Stops at the
// first page whose drawing failed and says which.
TFalhaDesenho DesenhaDanfe(cairo_surface_t* pdf, const TDocumentoFiscal& documento, const TOpcoesDanfe& opcoes,
                  cairo_surface_t* logo);
