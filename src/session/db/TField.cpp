/*
 * Reaches a column's definition and current value through its data set by index, and formats date
 * and time kinds for display. Writes are handed to the set, which decides whether they are
 * allowed.
 */
#include "session/db/TField.h"

#include "session/db/TDataSet.h"

// There is no range check here; TDataSet checked the index when it created the field.
const TFieldDef& TField::Def() const { return FDataSet->FieldDefs()[static_cast<std::size_t>(FIndex)]; }

const TValue& TField::Value() const { return FDataSet->CurrentValue(FIndex); }

std::string TField::AsString() const {
  const TValue& value = Value();
  if (value.IsNull()) return {};
  // Each kind shows the way an editor of that column would show it.
  switch (Def().Type) {
    case TFieldType::Date: return FormatData(value.AsDateTime());
    case TFieldType::Time: return FormatHora(value.AsDateTime());
    case TFieldType::TimeStamp: return FormatDataHora(value.AsDateTime());
    default: return value.AsString();
  }
}

void TField::SetValue(const TValue& value) { FDataSet->SetCurrentValue(FIndex, value); }
