#pragma once

// Moves values between the program's TValue and Firebird's message buffers, including
// text conversion to and from the connection's character set and blob contents.
#include <vector>

#include "session/db/FbApi.h"
#include "session/db/TFieldDef.h"
#include "session/db/TValue.h"
#include "session/db/TextCodec.h"

namespace fb {

// Where blobs are read from and written to.
struct BlobContext {
  Firebird::IAttachment* Attachment;
  Firebird::ITransaction* Transaction;
};

// The columns of a result as the program describes them.
TFieldDefs DescribeColumns(Status& status, Firebird::IMessageMetadata* metadata, const TextCodec& codec);

// One row of an output message.
std::vector<TValue> ReadRow(Status& status, Firebird::IMessageMetadata* metadata, const unsigned char* buffer,
                            const TextCodec& codec, const BlobContext& blobs);

// An input message holding the values, in a layout of its own derived from the
// statement's parameters: Firebird converts each value to the parameter's type.
class InputMessage {
 public:
  InputMessage(Status& status, Firebird::IMessageMetadata* parameters, const std::vector<TValue>& values,
               const TextCodec& codec, const BlobContext& blobs);
  Firebird::IMessageMetadata* Metadata() const { return FMetadata.Get(); }
  unsigned char* Buffer() { return FBuffer.empty() ? nullptr : FBuffer.data(); }

 private:
  Handle<Firebird::IMessageMetadata> FMetadata;
  std::vector<unsigned char> FBuffer;
};

}  // namespace fb
