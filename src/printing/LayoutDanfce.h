#pragma once

#include <cairo.h>

#include "printing/DocumentoFiscal.h"
#include "printing/OpcoesDanfe.h"
#include "printing/Pagina.h"

// The DANFE NFC-e of a consumer invoice (model 65): one 80 mm wide page as long as its
// content, in the order of its divisions: the issuer (I), the document's name (II), the
// items (III), the totals and payments (IV), the consultation by access key (V), the
// consumer (VI), the number, series, moment and authorisation protocol (VII), the QR code
// of infNFeSupl/qrCode (VIII) and the additional information (IX). Draws every copy's
// page on pdf (a cairo PDF surface); logo may be null. Stops at the first page whose
// drawing (or measuring) failed and says which.
TFalhaDesenho DesenhaDanfce(cairo_surface_t* pdf, const TDocumentoFiscal& documento, const TOpcoesDanfe& opcoes,
                   cairo_surface_t* logo);

inline constexpr double kLarguraBobina = 80.0;
