#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "session/db/TDataSet.h"

// The phone lists exchanged with the central server: a JSON array of objects holding
// "numero" (the digits, as a string) and "whatsapp" (a number, 1 meaning the number uses
// WhatsApp). Built with a serializer, so any text in them arrives escaped.

// The rows from the first as a JSON array of objects keyed by the column names in lower
// case, in column order: whole numbers as numbers, floats as numbers, null as null, text
// and moments as strings (AsString). The cursor ends past the last row.
std::string JsonDasLinhas(TDataSet& linhas);

// One object per number, in order: {"numero":"<digits>","whatsapp":0}.
std::string JsonDosNumeros(const std::vector<std::string>& numeros);

// The answer's list; raises (std::exception) when the text is not JSON or not an array.
nlohmann::json ListaFonesRetorno(const std::string& texto);

// One element of the answer, as the server wrote it.
struct TFoneRetorno {
  std::string Numero;
  std::int64_t Whatsapp = 0;
};
// Raises std::runtime_error for an element that is not an object with a string "numero"
// and a whole-number "whatsapp".
TFoneRetorno LeFoneRetorno(const nlohmann::json& elemento);
