#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// JSON that came from outside. nlohmann's parser does not recurse, but dumping, comparing
// and copying a value do, once a level: a few hundred KB of brackets would overflow the
// stack there. So a text nested deeper than kMaxJsonDepth levels is refused while it is read.
inline constexpr int kMaxJsonDepth = 64;

// The value of text. Raises std::exception for text that is not JSON or is nested too deep
// ("JSON com mais de 64 níveis"); with allowExceptions false, gives a discarded value
// (is_discarded()) for either instead.
nlohmann::json ParseUntrustedJson(std::string_view text, bool allowExceptions = true);
nlohmann::ordered_json ParseUntrustedOrderedJson(std::string_view text, bool allowExceptions = true);

// The value as a signed 64-bit whole number; none when it is not a whole number or does
// not fit, since a number above 2^63 - 1 read as one would wrap to a negative value.
std::optional<std::int64_t> InteiroJson(const nlohmann::json& valor);

// At most maxBytes of text for an error line, cut on a character boundary and marked with
// "…" when cut: answers quoted in a log stay readable whatever their size.
std::string TrechoDaResposta(std::string_view text, std::size_t maxBytes = 200);
