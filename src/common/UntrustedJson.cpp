/*
 * Parses outside JSON into either nlohmann value type through one template that refuses deep
 * nesting while the text is read. It also offers two helpers for such values: one reads a whole
 * number that fits 64 bits, the other quotes a bounded piece of a reply. The depth check raises
 * its own exception from inside the parser callback, and the template turns that exception into
 * the failure mode the caller chose.
 */
#include "common/UntrustedJson.h"

#include <stdexcept>

namespace {

struct JsonTooDeep : std::runtime_error {
  JsonTooDeep() : std::runtime_error("JSON com mais de " + std::to_string(kMaxJsonDepth) + " níveis") {}
};

// The callback sees each object and array open at the depth of its parent (0 for the
// outermost), before anything inside it is read.
template <class Json>
Json ParseWithDepthLimit(std::string_view text, bool allowExceptions) {
  const typename Json::parser_callback_t limit = [](int depth, typename Json::parse_event_t event, Json&) {
    using Event = typename Json::parse_event_t;
    // Depth counts the parent's level, so with the limit 64 the outermost bracket opens at 0 and
    // the 65th nested one, opening at 64, is refused.
    if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxJsonDepth) throw JsonTooDeep();
    return true;
  };
  try {
    return Json::parse(text, limit, allowExceptions);
  } catch (const JsonTooDeep&) {
    // The callback returns true for every other event, so no value is dropped from the result.
    if (allowExceptions) throw;
    return Json(Json::value_t::discarded);
  }
}

}  // namespace

nlohmann::json ParseUntrustedJson(std::string_view text, bool allowExceptions) {
  return ParseWithDepthLimit<nlohmann::json>(text, allowExceptions);
}

nlohmann::ordered_json ParseUntrustedOrderedJson(std::string_view text, bool allowExceptions) {
  return ParseWithDepthLimit<nlohmann::ordered_json>(text, allowExceptions);
}

std::optional<std::int64_t> InteiroJson(const nlohmann::json& valor) {
  if (valor.is_number_unsigned()) {
    const auto semSinal = valor.get<std::uint64_t>();
    if (semSinal > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(semSinal);
  }
  if (valor.is_number_integer()) return valor.get<std::int64_t>();
  return std::nullopt;
}

std::string TrechoDaResposta(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t corte = maxBytes;
  // Back to the first byte of a UTF-8 character.
  while (corte > 0 && (static_cast<unsigned char>(text[corte]) & 0xC0) == 0x80) --corte;
  return std::string(text.substr(0, corte)) + "…";
}
