#pragma once

#include <string>
#include <vector>

// The tests' look into a PDF through Debian's tools (poppler-utils, zbar-tools, which
// scripts/setup installs). A tool that is missing or fails makes the calling test fail
// with a message naming it; nothing is skipped.

// The path of a file of tests/printing/data.
std::string DadosTeste(const std::string& nome);
// The PDF's text (pdftotext) with each run of white space made one space, so a text the
// layout broke into lines is found whole; and the same without any white space, for
// values the layout spaces out (the access key in groups of four).
std::string TextoPdf(const std::string& pdf);
std::string SemEspacos(const std::string& texto);
// pdfinfo's "Pages:" and "Page size:" values.
int PaginasPdf(const std::string& pdf);
std::string TamanhoPaginaPdf(const std::string& pdf);
// The symbols zbarimg finds on the page rendered at 300 dpi, each as "<type>:<data>"
// ("CODE-128:...", "QR-Code:...").
std::vector<std::string> CodigosPdf(const std::string& pdf, int pagina);
// How many images the PDF holds (pdfimages -list).
int ImagensPdf(const std::string& pdf);
// The top (y, points from the page's top) of the first word on the first page that
// equals palavra (pdftotext -bbox); -1 when it is not there.
double TopoPalavraPdf(const std::string& pdf, const std::string& palavra);
