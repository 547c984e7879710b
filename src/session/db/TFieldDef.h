#pragma once

#include <string>
#include <vector>

// The kinds of column the program reads and writes.
enum class TFieldType { SmallInt, Integer, LargeInt, Float, Decimal, String, Date, Time, TimeStamp, Memo, Blob, Boolean };

// One column of a result: its name, kind and declared width, and where it comes from,
// which is what write-back needs to build its statements.
struct TFieldDef {
  std::string Name;       // the column's name (alias) in the result
  TFieldType Type = TFieldType::String;
  int Size = 0;           // declared width in characters for text, 0 otherwise
  int Precision = 0;      // for decimals
  int Scale = 0;          // digits after the point, for decimals
  bool Required = false;  // declared NOT NULL
  std::string Relation;   // the table the column reads, empty for an expression
  std::string Origin;     // the column's own name in that table
};

using TFieldDefs = std::vector<TFieldDef>;

// The index of a column by name (case-insensitive, as the database treats unquoted names), or -1.
int FindFieldDef(const TFieldDefs& defs, const std::string& name);
