/*
 * Runs named procedures whose SQL bodies are rows of a table in the SQLite file itself. A call
 * goes through Lookup, which on first use prepares every body of that name and keeps them in
 * procedures_; Execute then picks one by @CmdIndex, binds the parameters it names and runs it.
 * ExecuteBatch repeats Execute inside one transaction, and ExecuteScript empties procedures_ after
 * a commit. The kept statements belong to db_, so they have to go before the connection does. The
 * constructor registers two SQL functions before any body is prepared, because a body that calls
 * an unknown function does not prepare.
 */
#include "hostdb/SqliteBackend.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <limits>

#include "hostdb/DatabaseErrors.h"
#include "hostdb/SqliteErrors.h"
#include "hostdb/SqliteFile.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

const QString kCmdIndex = QStringLiteral("@CmdIndex");

// SQLite copies the message, so the local buffer may end with this call. The length is given in
// bytes, not in characters.
void ResultError(sqlite3_context* context, const QString& message, int code) {
  const QByteArray bytes = message.toUtf8();
  sqlite3_result_error(context, bytes.constData(), static_cast<int>(bytes.size()));
  sqlite3_result_error_code(context, code);  // after the message, which resets the code
}

// vistrand_datetime(text): the host's date-time texts ("MM/DD/YYYY hh:mm:ss
// AM/PM", also on the 24-hour clock or ISO) as the stored form "YYYY-MM-DD
// HH:MM:SS". Date and time are read apart, so no time zone can move them.
void DateTimeFunction(sqlite3_context* context, int, sqlite3_value** values) {
  // NULL in gives NULL out, so an unset value is stored as unset and is not refused as bad text.
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[0]))).trimmed();
  const QLocale c = QLocale::c();
  // The first blank parts date from time: "3/7/2024 2:05:09 PM" becomes "3/7/2024" and "2:05:09
  // PM", stored as "2024-03-07 14:05:09". A text without a blank is all date and gets midnight, so
  // an ISO text joined with "T" is refused.
  const qsizetype blank = text.indexOf(u' ');
  const QString datePart = blank < 0 ? text : text.left(blank);
  const QString timePart = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
  QDate date = c.toDate(datePart, QStringLiteral("M/d/yyyy"));
  if (!date.isValid()) date = c.toDate(datePart, QStringLiteral("yyyy-MM-dd"));
  // The 12-hour pattern needs its AM/PM mark, so "14:05:09" fails here and is read by the 24-hour
  // pattern below. Fractions of a second fit neither and are refused.
  QTime time = timePart.isEmpty() ? QTime(0, 0) : c.toTime(timePart, QStringLiteral("h:mm:ss AP"));
  if (!time.isValid()) time = c.toTime(timePart, QStringLiteral("H:mm:ss"));
  if (!date.isValid() || !time.isValid()) {
    ResultError(context, QStringLiteral("Error converting data type varchar to datetime: '%1'").arg(text),
                SQLITE_MISMATCH);
    return;
  }
  // Fixed-width fields, largest unit first, make plain text comparison in SQL follow time order.
  const QByteArray stored =
      (date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss")))
          .toUtf8();
  sqlite3_result_text(context, stored.constData(), static_cast<int>(stored.size()), SQLITE_TRANSIENT);
}

// vistrand_integer(value): a 32-bit whole number given as number or text,
// as a server converts a text parameter; any other text is refused.
void IntegerFunction(sqlite3_context* context, int, sqlite3_value** values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[0]))).trimmed();
  // The value is checked as text even when it came as a number, so a real 5.0 arrives as "5.0" and
  // is refused, as are "1e3" and an empty text.
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
  if (!whole.match(text).hasMatch()) {
    ResultError(context, QStringLiteral("Error converting data type varchar to int: '%1'").arg(text),
                SQLITE_MISMATCH);
    return;
  }
  bool ok = false;
  // Digits beyond 64 bits clear ok, and the range test catches the rest: 2147483647 passes, while
  // 2147483648 ends in the overflow error.
  const qlonglong value = text.toLongLong(&ok);
  if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    ResultError(context,
                QStringLiteral("Arithmetic overflow error converting '%1' to data type int").arg(text),
                SQLITE_TOOBIG);
    return;
  }
  sqlite3_result_int64(context, value);
}

// Functions belong to the connection, not to the file, so each new connection registers them
// again. The deterministic flag lets SQLite reuse a result for equal input, and the innocuous one
// lets views and triggers call them whatever the trusted-schema setting.
void RegisterFunction(sqlite3* db, const char* name,
                      void (*function)(sqlite3_context*, int, sqlite3_value**)) {
  const int rc =
      sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                 function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) RaiseSqliteFailure(db, rc);
}

}  // namespace

// SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so only one thread at a
// time may use this object.
SqliteBackend::SqliteBackend(const QString& path, bool createIfMissing, CallLimits limits)
    : db_(OpenSqliteFile(
          path, SQLITE_OPEN_READWRITE | (createIfMissing ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX,
          limits.sqliteBusyWaitMs)) {
  // The destructor does not run for an object whose constructor throws, so this guard closes the
  // connection if a step below fails.
  auto closing = CloseSqliteUnlessKept(db_);
  // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
  // made here, before any transaction starts.
  Exec("PRAGMA foreign_keys=ON");
  RegisterFunction(db_, "vistrand_datetime", DateTimeFunction);
  RegisterFunction(db_, "vistrand_integer", IntegerFunction);
  closing.dismiss();
  Watch().databaseServer.Reached(path, QStringLiteral("file"));
}

SqliteBackend::~SqliteBackend() {
  procedures_.clear();  // statements first, then the connection
  sqlite3_close_v2(db_);
}

void SqliteBackend::Exec(const char* sql) { ExecSqlite(db_, sql); }

// The reference stays good until procedures_ is cleared: the hash holds shared pointers, so its
// growth does not move a Procedure.
SqliteBackend::Procedure& SqliteBackend::Lookup(const QString& procedure) {
  if (const auto it = procedures_.constFind(procedure); it != procedures_.constEnd()) return **it;
  auto entry = std::make_shared<Procedure>();
  // @CmdIndex is listed first even if no body names it, since Execute itself needs it. The rest is
  // the union over the variants: bodies using @A, @B and @B, @C give @CmdIndex, @A, @B, @C.
  entry->parameterNames << kCmdIndex;
  SqliteStatement bodies(db_, QStringLiteral("SELECT cmd_index, body FROM procedures WHERE name = @name"));
  bodies.Bind(QStringLiteral("@name"), procedure);
  const RecordSet rows = bodies.Run();
  // An unknown name is not remembered, so a procedure added later is found by the next call.
  if (rows.RowCount() == 0)
    RaiseDatabaseFailure(DatabaseError::kUnknownProcedure,
                         QStringLiteral("Could not find stored procedure '") + procedure + u'\'');
  for (int row = 0; row < rows.RowCount(); ++row) {
    Variant variant;
    variant.cmdIndex = rows.Value(row, QStringLiteral("cmd_index")).toLongLong();
    variant.statement =
        std::make_unique<SqliteStatement>(db_, rows.Value(row, QStringLiteral("body")).toString());
    for (const QString& name : variant.statement->ParameterNames()) {
      if (!entry->parameterNames.contains(name)) entry->parameterNames << name;
    }
    entry->variants.push_back(std::move(variant));
  }
  // The entry goes in last, so a body that fails to prepare leaves no half-filled procedure
  // behind.
  procedures_.insert(procedure, entry);
  return *entry;
}

QStringList SqliteBackend::ParameterNames(const QString& procedure) {
  return Lookup(procedure).parameterNames;
}

ProcedureOutcome SqliteBackend::Execute(const QString& procedure,
                                        const std::vector<BoundParameter>& parameters) {
  Procedure& entry = Lookup(procedure);
  std::optional<std::int64_t> cmdIndex;
  for (const auto& parameter : parameters) {
    // A @CmdIndex without a value counts as not given. There is no default variant, so such a call
    // ends in the failure below.
    if (parameter.name != kCmdIndex || !parameter.value.isValid()) continue;
    bool ok = false;
    cmdIndex = parameter.value.toLongLong(&ok);
    if (!ok)
      RaiseDatabaseFailure(DatabaseError::kCannotConvertValue,
                           QStringLiteral("Error converting data type varchar to smallint: '%1'")
                               .arg(parameter.value.toString()));
  }
  SqliteStatement* statement = nullptr;
  for (auto& variant : entry.variants) {
    if (cmdIndex && variant.cmdIndex == *cmdIndex) statement = variant.statement.get();
  }
  if (!statement)
    RaiseDatabaseFailure(DatabaseError::kCommandFailed,
                         procedure + QStringLiteral(" has no variant for @CmdIndex=") +
                             (cmdIndex ? QString::number(*cmdIndex) : QStringLiteral("(not set)")));
  // Callers may pass any name from the union, but Bind raises on a name this body lacks, hence the
  // test. Run clears the bindings after each execution, so no value carries over from an earlier
  // run.
  for (const auto& parameter : parameters) {
    if (statement->HasParameter(parameter.name)) statement->Bind(parameter.name, parameter.value);
  }
  ProcedureOutcome outcome;
  outcome.records = statement->Run();
  return outcome;
}

std::vector<RecordSet> SqliteBackend::ExecuteBatch(const QString& procedure,
                                                   const std::vector<std::vector<BoundParameter>>& runs) {
  std::vector<RecordSet> records;
  // An empty batch returns before BEGIN IMMEDIATE, which would take the write lock for nothing.
  if (runs.empty()) return records;
  records.reserve(runs.size());
  // The result at position i belongs to runs[i]. A failing run leaves through the transaction's
  // guard, which undoes the runs before it, and no partial results are returned.
  InSqliteTransaction(db_, [&] {
    for (const auto& parameters : runs) records.push_back(Execute(procedure, parameters).records);
  });
  return records;
}

// The script runs inside this transaction, so it must not begin one of its own: SQLite does not
// nest them.
void SqliteBackend::ExecuteScript(const QString& script) {
  Exec("BEGIN IMMEDIATE");
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, script.toUtf8().constData(), nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc != SQLITE_OK) {
    // Code and message are read before the ROLLBACK, which overwrites the connection's error
    // state. The rollback's own result is ignored, because SQLite may already have ended the
    // transaction on some errors.
    const int extended = sqlite3_extended_errcode(db_);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    RaiseDatabaseFailure(SqliteFailureNumber(extended, message), message);
  }
  Exec("COMMIT");
  procedures_.clear();  // the bodies may have changed
}

std::int32_t SqliteBackend::SchemaVersion() {
  sqlite3_stmt* probe = nullptr;
  // Preparing is enough to learn whether the table exists; the probe is never stepped.
  const int rc = sqlite3_prepare_v2(db_, "SELECT version FROM schema_version", -1, &probe, nullptr);
  if (rc != SQLITE_OK) {
    // A failed prepare leaves probe null, and finalizing null does nothing, so the message read
    // next is still that of the prepare. The text is tested because SQLite has no separate code
    // for a missing table.
    sqlite3_finalize(probe);
    // A database without our version table is not ours (version 0); anything else is a real failure.
    if (QString::fromUtf8(sqlite3_errmsg(db_)).startsWith(QStringLiteral("no such table"))) return 0;
    RaiseSqliteFailure(db_, rc);
  }
  sqlite3_finalize(probe);
  SqliteStatement statement(db_, QStringLiteral("SELECT max(version) AS version FROM schema_version"));
  const RecordSet rows = statement.Run();
  // max() over an empty table still gives one row, holding NULL, which converts to 0.
  return rows.RowCount() ? static_cast<std::int32_t>(rows.Value(0, QStringLiteral("version")).toLongLong())
                         : 0;
}

}  // namespace vistrand
