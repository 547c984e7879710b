#pragma once

#include <string>

// Fiscal XML read with libxml2 without ever leaving the text (platform/XmlSeguro.h): no
// network, and no document type declaration, so no entity is declared, loaded or
// expanded and a document can neither read a local file, reach a server nor grow.
//
// The text of the document, re-serialized by libxml2 (declaration and encoding as the
// document states them); false when the text is not well-formed XML or declares a
// DOCTYPE.
bool XmlNormalizado(const std::string& texto, std::string& saida);
