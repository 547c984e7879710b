/*
 * Converts a variant value between its kinds. Numeric reads go through AsInt64 and AsFloat, and
 * AsDateTime falls back to AsFloat for kinds other than text and moments. Text has to parse
 * completely, or it reads as 0.
 */
#include "session/db/TValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

TValue TValue::FromDateTime(TDateTime value) {
  TValue result;
  // Wrapping the number in Moment gives it the DateTime kind rather than Float, so equal numbers
  // of the two kinds compare unequal.
  result.FData = Moment{value};
  return result;
}

std::string FloatToStr(double value) {
  char buffer[64];
  // The %.15G format trims trailing zeros and switches to an exponent for large magnitudes: 0.1
  // gives "0.1" and 1e20 gives "1E+20".
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

std::int64_t TValue::AsInt64() const {
  switch (GetKind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return std::get<std::int64_t>(FData);
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case Kind::Float: return static_cast<std::int64_t>(std::llround(std::get<double>(FData)));
    // The moment's number is truncated toward zero.
    case Kind::DateTime: return static_cast<std::int64_t>(std::get<Moment>(FData).Value);
    case Kind::Text: {
      const std::string& text = std::get<std::string>(FData);
      char* end = nullptr;
      const long long value = std::strtoll(text.c_str(), &end, 10);
      // The whole text has to be a number: "12" gives 12, while "12a" and "" give 0. strtoll skips
      // leading spaces, so " 12" still gives 12.
      return end != text.c_str() && *end == '\0' ? value : 0;
    }
  }
  return 0;
}

double TValue::AsFloat() const {
  switch (GetKind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return static_cast<double>(std::get<std::int64_t>(FData));
    case Kind::Float: return std::get<double>(FData);
    case Kind::DateTime: return std::get<Moment>(FData).Value;
    case Kind::Text: {
      const std::string& text = std::get<std::string>(FData);
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      return end != text.c_str() && *end == '\0' ? value : 0;
    }
  }
  return 0;
}

TDateTime TValue::AsDateTime() const {
  if (GetKind() == Kind::DateTime) return std::get<Moment>(FData).Value;
  if (GetKind() == Kind::Text) {
    TDateTime value = 0;
    return TryParseDateTime(std::get<std::string>(FData), value) ? value : 0;
  }
  // Null, whole and float kinds read as their number, so an Integer 45000 becomes the moment
  // 45000.0.
  return AsFloat();
}

std::string TValue::AsString() const {
  switch (GetKind()) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(std::get<std::int64_t>(FData));
    case Kind::Float: return FloatToStr(std::get<double>(FData));
    case Kind::DateTime: return FormatDataHora(std::get<Moment>(FData).Value);
    case Kind::Text: return std::get<std::string>(FData);
  }
  return {};
}
