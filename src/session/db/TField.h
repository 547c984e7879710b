#pragma once

#include <cstdint>
#include <string>

#include "session/db/TFieldDef.h"
#include "session/db/TValue.h"

class TDataSet;

// One column of a data set, read and written at the set's current row. A null value
// reads as 0, empty text or moment 0.
class TField {
 public:
  TField(TDataSet& dataSet, int index) : FDataSet(&dataSet), FIndex(index) {}

  const TFieldDef& Def() const;
  const std::string& FieldName() const { return Def().Name; }
  const TValue& Value() const;
  bool IsNull() const { return Value().IsNull(); }
  std::string AsString() const;
  int AsInteger() const { return Value().AsInteger(); }
  std::int64_t AsLargeInt() const { return Value().AsInt64(); }
  double AsFloat() const { return Value().AsFloat(); }
  TDateTime AsDateTime() const { return Value().AsDateTime(); }

  // Only while the set is being edited or inserted into.
  void SetValue(const TValue& value);
  void SetAsString(const std::string& value) { SetValue(TValue(value)); }
  void SetAsInteger(std::int64_t value) { SetValue(TValue(value)); }
  void SetAsFloat(double value) { SetValue(TValue(value)); }
  void SetAsDateTime(TDateTime value) { SetValue(TValue::FromDateTime(value)); }
  void Clear() { SetValue(TValue()); }

 private:
  TDataSet* FDataSet;
  int FIndex;
};
