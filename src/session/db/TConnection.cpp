/*
 * Keeps one Firebird attachment, opened on demand from named parameters. Statements run in the
 * explicit transaction from StartTransaction, or each in a transaction begun and committed around
 * it. Execute converts the text to the connection's character set, builds the input message, and
 * collects the rows or the affected count. A failed attach is remembered and rethrown by Open
 * until Close clears it. Primary key lists are cached per table until Close.
 */
#include "session/db/TConnection.h"

#include <strings.h>

#include <algorithm>
#include <exception>

#include "session/db/EDatabaseError.h"
#include "session/db/FbApi.h"
#include "session/db/FbMessage.h"
#include "session/db/TextCodec.h"

using namespace Firebird;

namespace {

// With TCPIP (any case) it builds server[/port]:database, e.g. db1, 3050 and /data/x.fdb give
// db1/3050:/data/x.fdb. Any other protocol passes the database alone.
std::string ConnectionString(const TConnectionParams& params) {
  const std::string database = params.Value("Database");
  if (strcasecmp(params.Value("Protocol").c_str(), "TCPIP") != 0) return database;
  const std::string port = params.Value("Port");
  return params.Value("Server") + (port.empty() ? "" : "/" + port) + ":" + database;
}

std::string CharacterSet(const TConnectionParams& params) {
  const std::string charset = params.Value("CharacterSet");
  // The same name sets the codec and the attachment's lc_ctype.
  return charset.empty() ? "WIN1252" : charset;
}

// Bounds the wait for a server that is down, unreachable or silent; the client's own
// default is minutes. Not a number, or 0: that default.
int ConnectTimeoutSeconds(const TConnectionParams& params) {
  try {
    // Negative values become 0, and stoi takes a leading number, so "30s" gives 30.
    return std::max(0, std::stoi(params.Value("ConnectTimeout")));
  } catch (const std::exception&) {
    return 0;
  }
}

// Read committed, waiting a bounded time for a row another program holds.
std::vector<unsigned char> TransactionParameters() {
  // isc_tpb_lock_timeout is followed by a one-byte length, then the value of 60 seconds.
  return {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
          isc_tpb_lock_timeout, 1, 60};
}

}  // namespace

// The live attachment with its optional explicit transaction.
class TConnection::Attachment {
 public:
  Attachment(const TConnectionParams& params) : Codec(CharacterSet(params)) {
    fb::Status status;
    // The builder is not under a Handle, so it is disposed on both the error and the success path.
    IXpbBuilder* dpb = fb::Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    try {
      // An empty user or password is left out, so the client's own (ISC_USER, ISC_PASSWORD)
      // applies rather than an empty one.
      if (const std::string user = params.Value("User_Name"); !user.empty())
        dpb->insertString(&status, isc_dpb_user_name, user.c_str());
      if (const std::string password = params.Value("Password"); !password.empty())
        dpb->insertString(&status, isc_dpb_password, password.c_str());
      dpb->insertString(&status, isc_dpb_lc_ctype, CharacterSet(params).c_str());
      if (const int seconds = ConnectTimeoutSeconds(params); seconds > 0)
        dpb->insertInt(&status, isc_dpb_connect_timeout, seconds);
      // The provider is only needed for the attach and is released when it leaves scope.
      fb::Handle<IProvider> provider(fb::Master()->getDispatcher());
      Handle = fb::Handle<IAttachment>(provider->attachDatabase(&status, ConnectionString(params).c_str(),
                                                                dpb->getBufferLength(&status), dpb->getBuffer(&status)));
    } catch (...) {
      dpb->dispose();
      throw;
    }
    dpb->dispose();
  }

  fb::Handle<ITransaction> Begin() {
    fb::Status status;
    const auto tpb = TransactionParameters();
    return fb::Handle<ITransaction>(Handle->startTransaction(&status, static_cast<unsigned>(tpb.size()), tpb.data()));
  }

  // The error goes into a non-throwing status, so a dead attachment answers false instead of
  // throwing.
  bool Alive() {
    CheckStatusWrapper status(fb::Master()->getStatus());
    Handle->ping(&status);
    const bool alive = !(status.getState() & IStatus::STATE_ERRORS);
    status.dispose();
    return alive;
  }

  TResult Run(ITransaction* transaction, const std::string& sql, const std::vector<TValue>& params) {
    fb::Status status;
    const std::string text = Codec.ToConnection(sql);
    fb::Handle<IStatement> statement(Handle->prepare(&status, transaction, 0, text.c_str(), SQL_DIALECT_V6,
                                                     IStatement::PREPARE_PREFETCH_METADATA));
    const fb::BlobContext blobs{Handle.Get(), transaction};
    fb::Handle<IMessageMetadata> inputs(statement->getInputMetadata(&status));
    fb::InputMessage input(status, inputs.Get(), params, Codec, blobs);
    fb::Handle<IMessageMetadata> outputs(statement->getOutputMetadata(&status));

    TResult result;
    result.Fields = fb::DescribeColumns(status, outputs.Get(), Codec);
    // One buffer holds each fetched row, sized from the output metadata.
    std::vector<unsigned char> row(outputs->getMessageLength(&status));
    const unsigned type = statement->getType(&status);
    // Selects are read through a cursor to the end. Anything else executes once, and reads its
    // single returned row only when the statement has output columns.
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
      fb::Handle<IResultSet> cursor(
          statement->openCursor(&status, transaction, input.Metadata(), input.Buffer(), outputs.Get(), 0));
      while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK)
        result.Rows.push_back(fb::ReadRow(status, outputs.Get(), row.data(), Codec, blobs));
      // Closed explicitly so a close error is thrown; after that the handle only lets go.
      cursor->close(&status);
      cursor.Release();
    } else {
      const bool returns = !result.Fields.empty();
      statement->execute(&status, transaction, input.Metadata(), input.Buffer(), returns ? outputs.Get() : nullptr,
                         returns ? row.data() : nullptr);
      if (returns) result.Rows.push_back(fb::ReadRow(status, outputs.Get(), row.data(), Codec, blobs));
      // Only this path sets RowsAffected; selects keep TResult's default.
      result.RowsAffected = static_cast<std::int64_t>(statement->getAffectedRecords(&status));
    }
    return result;
  }

  TextCodec Codec;
  fb::Handle<IAttachment> Handle;
  fb::Handle<ITransaction> Explicit;
};

TConnection::TConnection(std::string name) : FName(std::move(name)) {}

TConnection::~TConnection() { Close(); }

bool TConnection::Connected() const { return FAttachment != nullptr; }

void TConnection::Open() {
  // A remembered attach error is thrown again without a new attempt until Close clears it.
  if (Connected()) return;
  if (!FAttachError.empty()) throw EDatabaseError(FAttachError);
  // Runs before each attach attempt and before FParams is read.
  if (BeforeConnect) BeforeConnect(*this);
  try {
    FAttachment = std::make_unique<Attachment>(FParams);
  } catch (const FbException& e) {
    FAttachError = fb::FormatStatus(e.getStatus());
    throw EDatabaseError(FAttachError);
  }
}

void TConnection::Close() {
  FAttachment.reset();  // rolls back an open transaction, then detaches
  FPrimaryKeys.clear();
  FAttachError.clear();
}

bool TConnection::InTransaction() const { return FAttachment && FAttachment->Explicit; }

void TConnection::StartTransaction() {
  Open();
  if (InTransaction()) throw EDatabaseError("Já existe uma transação ativa em " + FName);
  try {
    FAttachment->Explicit = FAttachment->Begin();
  } catch (const FbException& e) {
    throw EDatabaseError(fb::FormatStatus(e.getStatus()));
  }
}

void TConnection::Commit() {
  if (!InTransaction()) return;
  try {
    fb::Status status;
    // A committed transaction is gone, so the handle only lets go. On a failed commit, Reset rolls
    // it back before the error is rethrown.
    FAttachment->Explicit->commit(&status);
    FAttachment->Explicit.Release();
  } catch (const FbException& e) {
    FAttachment->Explicit.Reset();
    throw EDatabaseError(fb::FormatStatus(e.getStatus()));
  }
}

void TConnection::Rollback() {
  // Reset rolls back through CloseQuietly and empties the handle.
  if (InTransaction()) FAttachment->Explicit.Reset();
}

TResult TConnection::Execute(const std::string& sql, const std::vector<TValue>& params) {
  Open();
  try {
    // Without an explicit transaction, each statement gets its own, committed only after Run
    // succeeds. If anything throws, the handle rolls it back.
    if (InTransaction()) return FAttachment->Run(FAttachment->Explicit.Get(), sql, params);
    fb::Handle<ITransaction> transaction = FAttachment->Begin();
    TResult result = FAttachment->Run(transaction.Get(), sql, params);
    fb::Status status;
    transaction->commit(&status);
    transaction.Release();
    return result;
  } catch (const FbException& e) {
    const std::string message = fb::FormatStatus(e.getStatus());
    // A dead attachment must not be reused by the next statement.
    if (!FAttachment->Alive()) Close();
    throw EDatabaseError(message);
  }
}

std::vector<std::string> TConnection::PrimaryKey(const std::string& table) {
  // Cached by the exact table name; an empty key list is cached too.
  if (auto found = FPrimaryKeys.find(table); found != FPrimaryKeys.end()) return found->second;
  const TResult result = Execute(
      "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
      "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
      "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND C.RDB$RELATION_NAME = ? "
      "ORDER BY S.RDB$FIELD_POSITION",
      {TValue(table)});
  std::vector<std::string> columns;
  for (const auto& row : result.Rows) columns.push_back(row[0].AsString());
  FPrimaryKeys[table] = columns;
  return columns;
}
