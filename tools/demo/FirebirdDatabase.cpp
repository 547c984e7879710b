/*
 * Implements the demo database helpers along two paths: creating databases and running queries go
 * straight through Firebird's OO API as SYSDBA, while scripts go through TConnection and the
 * session's script splitter and runner. QueryRows prepares the SELECT and rewrites its output
 * metadata with AsText, so the engine converts every column except dates and times to UTF-8
 * VARCHAR. It then decodes each fetched message with ReadRow and FieldText, formatting the dates
 * and times here. Raise turns each FbException into a runtime_error that carries Firebird's
 * formatted status and the database or statement involved.
 */
#include "FirebirdDatabase.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "session/SqlScript.h"
#include "session/SqlScriptRunner.h"
#include "session/db/EDatabaseError.h"
#include "session/db/FbApi.h"
#include "session/db/TConnection.h"

namespace demo {

namespace {

using Firebird::FbException;
using Firebird::IAttachment;
using Firebird::IMessageMetadata;
using Firebird::IMetadataBuilder;
using Firebird::IProvider;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;
using Firebird::IXpbBuilder;

// Character-set id given to setCharSet for each rewritten column.
constexpr unsigned kUtf8CharSet = 4;
// Most bytes one UTF-8 character takes; turns a length in characters into a byte length.
constexpr unsigned kUtf8MaxBytes = 4;
// Cap on a rewritten column's byte length: a VARCHAR of 10000 UTF-8 characters would need 40000
// bytes and gets 32764.
constexpr unsigned kMaxTextBytes = 32764;

using fb::Handle;
using fb::Master;
using fb::Status;

// Firebird's whole message, then what was being done (the statement, or the database).
[[noreturn]] void Raise(const FbException& error, const std::string& context) {
  // Firebird's status text comes first, with the context on the line after it.
  throw std::runtime_error(fb::FormatStatus(error.getStatus()) + "\n" + context);
}

// Lets unique_ptr give the builder back through dispose instead of delete.
struct XpbDisposer {
  void operator()(IXpbBuilder* builder) const { builder->dispose(); }
};
using Dpb = std::unique_ptr<IXpbBuilder, XpbDisposer>;

Dpb MakeDpb(Status& status, const char* connectionCharSet) {
  Dpb dpb(Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0));
  // Only the user name goes in; no password is inserted.
  dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
  // lc_ctype sets the connection's character set, not the database default that CreateDatabase
  // sets separately.
  dpb->insertString(&status, isc_dpb_lc_ctype, connectionCharSet);
  return dpb;
}

// Attaches with UTF8 as the connection's character set: scripts are UTF-8 text, and
// Firebird transliterates between it and each column's own character set.
Handle<IAttachment> Attach(Status& status, const std::string& path) {
  Dpb dpb = MakeDpb(status, "UTF8");
  Handle<IProvider> provider(Master()->getDispatcher());
  return Handle<IAttachment>(provider->attachDatabase(&status, path.c_str(), dpb->getBufferLength(&status),
                                                      dpb->getBuffer(&status)));
}

bool IsMoment(unsigned type) {
  // A nullable timestamp arrives as SQL_TIMESTAMP + 1, so masking the low bit makes it match as
  // well.
  type &= ~1u;  // the low bit only says whether the column may be NULL
  return type == SQL_TIMESTAMP || type == SQL_TYPE_DATE || type == SQL_TYPE_TIME;
}

// The statement's columns as UTF-8 text that can hold any value of them (a column's byte
// length is at least its length in characters; 64 characters hold any number written
// out). Moments stay as they are: Firebird would write them "31-JAN-2024 ...", so they are
// written here the way CAST writes them.
Handle<IMessageMetadata> AsText(Status& status, IMessageMetadata* columns) {
  Handle<IMetadataBuilder> builder(columns->getBuilder(&status));
  for (unsigned i = 0; i < columns->getCount(&status); ++i) {
    if (IsMoment(columns->getType(&status, i))) continue;
    // Byte length, raised to at least 64: an INTEGER (length 4) gets 64 × 4 = 256 bytes, and a
    // UTF8 VARCHAR(20) (80 bytes) gets 320.
    const unsigned characters = std::max(columns->getLength(&status, i), 64u);
    // Type plus 1 is the nullable form, so NULLs still come back through the null indicator.
    builder->setType(&status, i, SQL_VARYING + 1);
    // Subtype and scale are cleared so the engine writes plain text; a DECIMAL(18,4) 1.5 then
    // arrives as "1.5000".
    builder->setSubType(&status, i, 0);
    builder->setCharSet(&status, i, kUtf8CharSet);
    builder->setLength(&status, i, std::min(characters * kUtf8MaxBytes, kMaxTextBytes));
    builder->setScale(&status, i, 0);
  }
  // The new metadata gives offsets for the rewritten layout; date and time columns keep their
  // binary layout.
  return Handle<IMessageMetadata>(builder->getMetadata(&status));
}

std::string DateText(ISC_DATE date) {
  unsigned year = 0, month = 0, day = 0;
  // Splits the engine's day number into calendar year, month and day.
  Master()->getUtilInterface()->decodeDate(date, &year, &month, &day);
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
  return text;
}

std::string TimeText(ISC_TIME time) {
  unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
  Master()->getUtilInterface()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
  char text[24];
  // Fractions are ten-thousandths of a second: .123 s is 1230, giving "22:00:00.1230".
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%04u", hours, minutes, seconds, fractions);
  return text;
}

std::string FieldText(unsigned type, const unsigned char* field) {
  switch (type & ~1u) {
    case SQL_TYPE_DATE:
      return DateText(*reinterpret_cast<const ISC_DATE*>(field));
    case SQL_TYPE_TIME:
      return TimeText(*reinterpret_cast<const ISC_TIME*>(field));
    case SQL_TIMESTAMP: {
      const auto* moment = reinterpret_cast<const ISC_TIMESTAMP*>(field);
      return DateText(moment->timestamp_date) + " " + TimeText(moment->timestamp_time);
    }
    // After AsText every column that is not a date or time is VARYING: a 2-byte length, then that
    // many bytes.
    default: {
      const unsigned short length = *reinterpret_cast<const unsigned short*>(field);
      return std::string(reinterpret_cast<const char*>(field + 2), length);
    }
  }
}

std::vector<std::string> ReadRow(Status& status, IMessageMetadata* text, const unsigned char* message) {
  std::vector<std::string> row;
  for (unsigned i = 0; i < text->getCount(&status); ++i) {
    // A nonzero null indicator yields empty text, so NULL and an empty string read alike.
    const short null = *reinterpret_cast<const short*>(message + text->getNullOffset(&status, i));
    row.push_back(null ? std::string() : FieldText(text->getType(&status, i), message + text->getOffset(&status, i)));
  }
  return row;
}

}  // namespace

void CreateDatabase(const std::string& path, const std::string& charset, bool forcedWrites) {
  try {
    Status status;
    Dpb dpb = MakeDpb(status, charset.c_str());
    // Page size 8192 and dialect 3 (SQL_DIALECT_V6), which the tests read back from MON$DATABASE.
    dpb->insertInt(&status, isc_dpb_page_size, 8192);
    dpb->insertInt(&status, isc_dpb_sql_dialect, SQL_DIALECT_V6);
    dpb->insertString(&status, isc_dpb_set_db_charset, charset.c_str());
    // 0 leaves page writes to the system cache; used for test templates.
    dpb->insertInt(&status, isc_dpb_force_write, forcedWrites ? 1 : 0);
    Handle<IProvider> provider(Master()->getDispatcher());
    // The create fails on an existing file and leaves it untouched, as the tests check.
    Handle<IAttachment> attachment(provider->createDatabase(&status, path.c_str(), dpb->getBufferLength(&status),
                                                            dpb->getBuffer(&status)));
    attachment->detach(&status);
    // Reached only after detach succeeded; if detach throws, the handle still holds the
    // attachment.
    attachment.Release();
  } catch (const FbException& error) {
    Raise(error, "Database: " + path);
  }
}

void RunScript(const std::string& databasePath, const std::string& scriptText) {
  // UTF8 as the connection's character set: scripts are UTF-8 text, and Firebird
  // transliterates between it and each column's own character set.
  TConnection connection("Script");
  connection.Params().Add(std::string("Database=").append(databasePath));
  connection.Params().Add("User_Name=SYSDBA");
  connection.Params().Add("Protocol=Local");
  // Same UTF8 connection character set as Attach, so script text is transliterated into each
  // column's set.
  connection.Params().Add("CharacterSet=UTF8");
  const std::string context = std::string("Database: ").append(databasePath);
  try {
    connection.Open();
  } catch (const EDatabaseError& error) {
    // Open failures carry the database path, just like the statement failures below.
    throw std::runtime_error(std::string(error.what()) + "\n" + context);
  }
  // Splits the text into statements and runs them through the connection; the run stops at the
  // first failing statement.
  const TSqlScriptRun run = RunSqlScript(connection, SplitSqlScript(scriptText));
  // Message layout: error, database line, then "Statement: " and the failing statement.
  if (!run.Ok()) throw std::runtime_error(run.Error + "\n" + context + "\nStatement: " + run.Statement);
}

void RunScriptFile(const std::string& databasePath, const std::string& scriptPath) {
  // Binary mode keeps the script's bytes, UTF-8 included, exactly as stored.
  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read the script " + scriptPath);
  std::ostringstream text;
  text << file.rdbuf();
  RunScript(databasePath, text.str());
}

std::vector<std::vector<std::string>> QueryRows(const std::string& databasePath, const std::string& select) {
  std::vector<std::vector<std::string>> rows;
  try {
    Status status;
    Handle<IAttachment> attachment = Attach(status, databasePath);
    // Prepare and fetch share one transaction, which is committed only when every row was read.
    Handle<ITransaction> transaction(attachment->startTransaction(&status, 0, nullptr));
    Handle<IStatement> statement(attachment->prepare(&status, transaction.Get(), 0, select.c_str(),
                                                     SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA));
    Handle<IMessageMetadata> columns(statement->getOutputMetadata(&status));
    Handle<IMessageMetadata> text = AsText(status, columns.Get());
    // Passing the text metadata makes the engine convert each row into that layout.
    Handle<IResultSet> cursor(statement->openCursor(&status, transaction.Get(), nullptr, nullptr, text.Get(), 0));
    // One buffer is reused for every row; ReadRow copies the values out before the next fetch.
    std::vector<unsigned char> message(text->getMessageLength(&status));
    // Stops when fetchNext no longer returns RESULT_OK; an error partway through, such as a
    // division by zero on a later row, throws instead.
    while (cursor->fetchNext(&status, message.data()) == IStatus::RESULT_OK)
      rows.push_back(ReadRow(status, text.Get(), message.data()));
    cursor->close(&status);
    // Each Release follows a successful close or commit, so the handle does not act on the object
    // again.
    cursor.Release();
    transaction->commit(&status);
    transaction.Release();
  } catch (const FbException& error) {
    // Errors from attach, prepare, fetch or commit all name both the database and the statement.
    Raise(error, "Database: " + databasePath + "\nStatement: " + select);
  }
  return rows;
}

}  // namespace demo
