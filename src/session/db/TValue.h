#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "common/DateTime.h"

// A value as it travels between the program and the database: null, a whole number, a
// floating number, text (UTF-8; also the bytes of a binary blob) or a moment.
class TValue {
 public:
  enum class Kind { Null, Integer, Float, Text, DateTime };

  TValue() = default;
  TValue(std::int64_t value) : FData(value) {}
  TValue(int value) : FData(static_cast<std::int64_t>(value)) {}
  TValue(double value) : FData(value) {}
  TValue(std::string value) : FData(std::move(value)) {}
  TValue(const char* value) : FData(std::string(value)) {}
  static TValue FromDateTime(TDateTime value);

  Kind GetKind() const { return static_cast<Kind>(FData.index()); }
  bool IsNull() const { return GetKind() == Kind::Null; }

  // Conversions the way the established code reads a field: null gives 0 or empty text;
  // text that is not a number gives 0.
  std::int64_t AsInt64() const;
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  double AsFloat() const;
  TDateTime AsDateTime() const;
  // Whole numbers in decimal, floats in the general format (up to 15 significant digits),
  // moments as "dd/MM/yyyy hh:mm:ss.zzz".
  std::string AsString() const;

  bool operator==(const TValue& other) const { return FData == other.FData; }

 private:
  struct Moment {
    TDateTime Value;
    bool operator==(const Moment&) const = default;
  };
  std::variant<std::monostate, std::int64_t, double, std::string, Moment> FData;
};

// The general float format: up to 15 significant digits, no trailing zeros.
std::string FloatToStr(double value);
