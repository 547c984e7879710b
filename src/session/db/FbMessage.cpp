/*
 * Converts between Firebird message buffers and TValue rows. Output columns are read at offsets
 * taken from the metadata; scaled integers become doubles, CHAR padding is trimmed, non-OCTETS
 * text is decoded, and blobs are read segment by segment. Input values get metadata of their own,
 * built from the statement's parameters, with a buffer laid out from it. Blobs are written before
 * their ids are stored. Dates shift between Firebird's day zero and the program's by
 * DayZeroOffset.
 */
#include "session/db/FbMessage.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "session/db/EDatabaseError.h"

namespace fb {

using namespace Firebird;

namespace {

// Columns in this character set carry raw bytes and bypass the codec.
constexpr unsigned CharsetOctets = 1;
// Longest text accepted for a VARYING parameter; longer text throws EDatabaseError.
constexpr unsigned MaxVarying = 32765;

template <class T>
T Load(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Store(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// ISC date 15018 gives 0.0 (1899-12-30); 15019 gives 1.0.
TDateTime FromIscDate(ISC_DATE date) { return static_cast<double>(date - DayZeroOffset); }

// Rounds to the nearest millisecond: 12345 (1.2345 s) gives (12345 + 5) / 10 = 1235 ms.
TDateTime FromIscTime(ISC_TIME time) {
  // ISC_TIME counts 1/10000 s; the program keeps whole milliseconds.
  return MillisecondsToDateTime((static_cast<std::int64_t>(time) + 5) / 10);
}

ISC_TIMESTAMP ToIscTimestamp(TDateTime value) {
  const std::int64_t ms = DateTimeToMilliseconds(value);
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  return ISC_TIMESTAMP{static_cast<ISC_DATE>(days + DayZeroOffset), static_cast<ISC_TIME>(rest * 10)};
}

std::string ReadBlob(Status& status, const BlobContext& blobs, ISC_QUAD id) {
  // Segments are appended while getSegment returns OK (a whole segment) or SEGMENT (part of one);
  // any other result, such as no more data, ends the loop. After a successful close the handle
  // only lets go. If anything throws first, the handle closes the blob.
  Handle<IBlob> blob(blobs.Attachment->openBlob(&status, blobs.Transaction, &id, 0, nullptr));
  std::string data;
  char segment[32768];
  for (;;) {
    unsigned length = 0;
    const int result = blob->getSegment(&status, sizeof segment, segment, &length);
    if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT) break;
    data.append(segment, length);
  }
  blob->close(&status);
  blob.Release();
  return data;
}

ISC_QUAD WriteBlob(Status& status, const BlobContext& blobs, const std::string& data) {
  ISC_QUAD id{};
  // Data goes in pieces of at most 32768 bytes, so 70000 bytes are written as 32768, 32768 and
  // 4464. Empty data gives an empty blob.
  Handle<IBlob> blob(blobs.Attachment->createBlob(&status, blobs.Transaction, &id, 0, nullptr));
  for (std::size_t done = 0; done < data.size();) {
    const unsigned length = static_cast<unsigned>(std::min<std::size_t>(data.size() - done, 32768));
    blob->putSegment(&status, length, data.data() + done);
    done += length;
  }
  blob->close(&status);
  blob.Release();
  return id;
}

// A negative scale marks an exact numeric with decimals, so those integer types become Decimal.
// BLOB subtype 1 is text (Memo). Any type not listed, CHAR and VARCHAR included, maps to String.
TFieldType FieldType(unsigned type, int scale, int subType) {
  switch (type) {
    case SQL_SHORT: return scale < 0 ? TFieldType::Decimal : TFieldType::SmallInt;
    case SQL_LONG: return scale < 0 ? TFieldType::Decimal : TFieldType::Integer;
    case SQL_INT64: return scale < 0 ? TFieldType::Decimal : TFieldType::LargeInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TFieldType::Float;
    case SQL_TYPE_DATE: return TFieldType::Date;
    case SQL_TYPE_TIME: return TFieldType::Time;
    case SQL_TIMESTAMP: return TFieldType::TimeStamp;
    case SQL_BLOB: return subType == 1 ? TFieldType::Memo : TFieldType::Blob;
    case SQL_BOOLEAN: return TFieldType::Boolean;
    default: return TFieldType::String;
  }
}

}  // namespace

TFieldDefs DescribeColumns(Status& status, IMessageMetadata* metadata, const TextCodec& codec) {
  TFieldDefs defs;
  const unsigned count = metadata->getCount(&status);
  for (unsigned i = 0; i < count; ++i) {
    TFieldDef def;
    def.Name = metadata->getAlias(&status, i);
    def.Relation = metadata->getRelation(&status, i);
    def.Origin = metadata->getField(&status, i);
    // The low bit of a Firebird type is the nullable flag and is masked off before comparing.
    const unsigned type = metadata->getType(&status, i) & ~1u;
    // Stored as a positive count of decimals: NUMERIC(15,2) has metadata scale -2 and gives 2.
    def.Scale = -metadata->getScale(&status, i);
    def.Type = FieldType(type, -def.Scale, metadata->getSubType(&status, i));
    def.Required = !metadata->isNullable(&status, i);
    if (def.Type == TFieldType::String) {
      // getLength counts bytes; dividing by the codec's widest character gives characters, e.g.
      // 400 bytes at 4 bytes per character give Size 100.
      const unsigned bytesPerChar = metadata->getCharSet(&status, i) == CharsetOctets ? 1 : codec.MaxBytesPerChar();
      def.Size = static_cast<int>(metadata->getLength(&status, i) / bytesPerChar);
    }
    // Precision is the widest the storage type holds: 18 digits for INT64, 9 for LONG, 4 for
    // SHORT.
    if (def.Type == TFieldType::Decimal) def.Precision = type == SQL_INT64 ? 18 : type == SQL_LONG ? 9 : 4;
    defs.push_back(def);
  }
  return defs;
}

std::vector<TValue> ReadRow(Status& status, IMessageMetadata* metadata, const unsigned char* buffer,
                            const TextCodec& codec, const BlobContext& blobs) {
  std::vector<TValue> row;
  const unsigned count = metadata->getCount(&status);
  for (unsigned i = 0; i < count; ++i) {
    // A nonzero null indicator adds a default-constructed TValue and skips the column's data.
    if (Load<short>(buffer + metadata->getNullOffset(&status, i))) {
      row.emplace_back();
      continue;
    }
    const unsigned char* at = buffer + metadata->getOffset(&status, i);
    const int scale = metadata->getScale(&status, i);
    const bool octets = metadata->getCharSet(&status, i) == CharsetOctets;
    // 12345 with scale -2 gives 12345 / 10^2 = 123.45; with scale 0 the integer is kept.
    const auto scaled = [scale](std::int64_t value) -> TValue {
      return scale == 0 ? TValue(value) : TValue(static_cast<double>(value) / std::pow(10.0, -scale));
    };
    switch (metadata->getType(&status, i) & ~1u) {
      case SQL_TEXT: {
        std::string text(reinterpret_cast<const char*>(at), metadata->getLength(&status, i));
        text.erase(text.find_last_not_of(' ') + 1);  // CHAR columns come padded with blanks
        row.emplace_back(octets ? text : codec.FromConnection(text));
        break;
      }
      case SQL_VARYING: {
        // A VARYING value is a 2-byte length followed by that many bytes.
        const std::string text(reinterpret_cast<const char*>(at + 2), Load<unsigned short>(at));
        row.emplace_back(octets ? text : codec.FromConnection(text));
        break;
      }
      case SQL_SHORT: row.push_back(scaled(Load<short>(at))); break;
      case SQL_LONG: row.push_back(scaled(Load<int>(at))); break;
      case SQL_INT64: row.push_back(scaled(Load<std::int64_t>(at))); break;
      case SQL_FLOAT: row.emplace_back(static_cast<double>(Load<float>(at))); break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT: row.emplace_back(Load<double>(at)); break;
      case SQL_BOOLEAN: row.emplace_back(static_cast<int>(Load<unsigned char>(at) != 0)); break;
      case SQL_TYPE_DATE: row.push_back(TValue::FromDateTime(FromIscDate(Load<ISC_DATE>(at)))); break;
      case SQL_TYPE_TIME: row.push_back(TValue::FromDateTime(FromIscTime(Load<ISC_TIME>(at)))); break;
      case SQL_TIMESTAMP: {
        const auto stamp = Load<ISC_TIMESTAMP>(at);
        row.push_back(TValue::FromDateTime(FromIscDate(stamp.timestamp_date) + FromIscTime(stamp.timestamp_time)));
        break;
      }
      case SQL_BLOB: {
        const std::string data = ReadBlob(status, blobs, Load<ISC_QUAD>(at));
        // Only text blobs (subtype 1) pass through the codec; others keep their bytes.
        row.emplace_back(metadata->getSubType(&status, i) == 1 ? codec.FromConnection(data) : data);
        break;
      }
      default: throw EDatabaseError(std::string("Tipo de coluna não suportado: ") + metadata->getAlias(&status, i));
    }
  }
  return row;
}

InputMessage::InputMessage(Status& status, IMessageMetadata* parameters, const std::vector<TValue>& values,
                           const TextCodec& codec, const BlobContext& blobs) {
  const unsigned count = parameters->getCount(&status);
  // The value count must equal the statement's markers, and a mismatch is refused before any
  // buffer is built.
  if (values.size() != count)
    throw EDatabaseError("O comando espera " + std::to_string(count) + " parâmetro(s) e recebeu " +
                         std::to_string(values.size()));
  // With no parameters, the metadata handle and the buffer stay empty, so Metadata() and Buffer()
  // give null.
  if (count == 0) return;

  // Text is converted first: its length decides the layout.
  std::vector<std::string> texts(count);
  // The builder starts from the statement's parameter metadata and retypes each slot to the
  // value's own kind. Firebird then converts to the declared type. Every slot is set with the low
  // bit on, so each has a null indicator.
  Handle<IMetadataBuilder> builder(parameters->getBuilder(&status));
  for (unsigned i = 0; i < count; ++i) {
    const TValue& value = values[i];
    const unsigned declared = parameters->getType(&status, i) & ~1u;
    switch (value.GetKind()) {
      // A null keeps the declared type and its data is never written.
      case TValue::Kind::Null: builder->setType(&status, i, declared | 1); break;
      case TValue::Kind::Integer:
        builder->setType(&status, i, SQL_INT64 | 1);
        builder->setLength(&status, i, sizeof(std::int64_t));
        builder->setScale(&status, i, 0);
        break;
      case TValue::Kind::Float:
        builder->setType(&status, i, SQL_DOUBLE | 1);
        builder->setLength(&status, i, sizeof(double));
        builder->setScale(&status, i, 0);
        break;
      case TValue::Kind::DateTime:
        builder->setType(&status, i, SQL_TIMESTAMP | 1);
        builder->setLength(&status, i, sizeof(ISC_TIMESTAMP));
        break;
      case TValue::Kind::Text:
        // A blob parameter stays a blob. The text goes into a new blob and only its id sits in the
        // buffer; the subtype decides whether the codec converts it.
        if (declared == SQL_BLOB) {
          builder->setType(&status, i, SQL_BLOB | 1);
          texts[i] = parameters->getSubType(&status, i) == 1 ? codec.ToConnection(value.AsString()) : value.AsString();
        } else {
          texts[i] = parameters->getCharSet(&status, i) == CharsetOctets ? value.AsString()
                                                                          : codec.ToConnection(value.AsString());
          if (texts[i].size() > MaxVarying) throw EDatabaseError("Texto longo demais para o parâmetro");
          builder->setType(&status, i, SQL_VARYING | 1);
          // The slot is the converted byte length, with at least one byte even for empty text. The
          // real length goes in the 2-byte prefix.
          builder->setLength(&status, i, static_cast<unsigned>(std::max<std::size_t>(texts[i].size(), 1)));
          builder->setScale(&status, i, 0);
        }
        break;
    }
  }
  // Offsets exist only once the metadata is built, so values are stored in a second pass into a
  // zeroed buffer.
  FMetadata = Handle<IMessageMetadata>(builder->getMetadata(&status));
  FBuffer.assign(FMetadata->getMessageLength(&status), 0);

  for (unsigned i = 0; i < count; ++i) {
    const TValue& value = values[i];
    unsigned char* at = FBuffer.data() + FMetadata->getOffset(&status, i);
    // -1 marks NULL, 0 a present value.
    Store<short>(FBuffer.data() + FMetadata->getNullOffset(&status, i), value.IsNull() ? -1 : 0);
    switch (value.GetKind()) {
      case TValue::Kind::Null: break;
      case TValue::Kind::Integer: Store<std::int64_t>(at, value.AsInt64()); break;
      case TValue::Kind::Float: Store<double>(at, value.AsFloat()); break;
      case TValue::Kind::DateTime: Store(at, ToIscTimestamp(value.AsDateTime())); break;
      case TValue::Kind::Text:
        if ((FMetadata->getType(&status, i) & ~1u) == SQL_BLOB) {
          // The blob is created in the statement's own attachment and transaction from
          // BlobContext.
          Store(at, WriteBlob(status, blobs, texts[i]));
        } else {
          Store<unsigned short>(at, static_cast<unsigned short>(texts[i].size()));
          std::memcpy(at + 2, texts[i].data(), texts[i].size());
        }
        break;
    }
  }
}

}  // namespace fb
