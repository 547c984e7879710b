/*
 * Converts between the program's data and the phone-list JSON exchanged with the central server.
 * Outgoing arrays are built from dataset rows or from plain numbers with nlohmann's ordered_json,
 * which keeps keys in insertion order. Incoming answers are parsed through ParseUntrustedJson.
 * Malformed lists or elements raise std::runtime_error carrying an excerpt of the text from
 * TrechoDaResposta.
 */
#include "commands/FonesJson.h"

#include <cctype>
#include <stdexcept>

#include "common/UntrustedJson.h"


namespace {

std::string Minusculas(std::string texto) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : texto) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return texto;
}

nlohmann::ordered_json ValorJson(const TValue& valor) {
  switch (valor.GetKind()) {
    case TValue::Kind::Null: return nullptr;
    case TValue::Kind::Integer: return valor.AsInt64();
    case TValue::Kind::Float: return valor.AsFloat();
    case TValue::Kind::Text:
    // Text and DateTime fall through to AsString below.
    case TValue::Kind::DateTime: break;
  }
  return valor.AsString();
}

}  // namespace

std::string JsonDasLinhas(TDataSet& linhas) {
  // An empty dataset gives "[]".
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    nlohmann::ordered_json objeto = nlohmann::ordered_json::object();
    for (int i = 0; i < linhas.FieldCount(); ++i)
      objeto[Minusculas(linhas.FieldDefs()[static_cast<std::size_t>(i)].Name)] = ValorJson(linhas.Field(i).Value());
    lista.push_back(std::move(objeto));
  }
  return lista.dump();
}

std::string JsonDosNumeros(const std::vector<std::string>& numeros) {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  // whatsapp is always sent as 0.
  for (const std::string& numero : numeros) lista.push_back({{"numero", numero}, {"whatsapp", 0}});
  return lista.dump();
}

nlohmann::json ListaFonesRetorno(const std::string& texto) {
  nlohmann::json lista = ParseUntrustedJson(texto);
  if (!lista.is_array()) throw std::runtime_error(std::string("Retorno não é uma lista JSON: ").append(TrechoDaResposta(texto)));
  return lista;
}

TFoneRetorno LeFoneRetorno(const nlohmann::json& elemento) {
  // Presence and types are checked first, so the const lookups below only touch keys that exist.
  if (!elemento.is_object() || !elemento.contains("numero") || !elemento.contains("whatsapp") ||
      !elemento["numero"].is_string() || !InteiroJson(elemento["whatsapp"]))
    throw std::runtime_error(std::string("Elemento de retorno inválido: ").append(TrechoDaResposta(elemento.dump())));
  TFoneRetorno fone;
  fone.Numero = elemento["numero"].get<std::string>();
  fone.Whatsapp = *InteiroJson(elemento["whatsapp"]);
  return fone;
}
