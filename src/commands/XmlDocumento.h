#pragma once

#include <string>

// Fiscal XML read with libxml2 without ever leaving the text: no network, no external
// DTD, no external entities loaded and no entities expanded (a reference stays a
// reference), so a document can neither read a local file nor reach a server.
//
// The text of the document, re-serialized by libxml2 (declaration and encoding as the
// document states them); false when the text is not well-formed XML.
bool XmlNormalizado(const std::string& texto, std::string& saida);
