/*
 * Wraps one prepared statement for repeated use. The constructor prepares it and notes its
 * parameter names, Bind sets values by name, and Run steps through the rows, copies them into a
 * RecordSet and leaves the statement unbound for the next round. Bindings last for one Run, so
 * each Run needs its own Bind calls first.
 */
#include "hostdb/SqliteStatement.h"

#include "hostdb/DatabaseErrors.h"
#include "hostdb/SqliteErrors.h"

namespace vistrand {
namespace {

// NULL becomes an invalid QVariant, which keeps it apart from 0 and from empty text. Blobs and
// texts are copied, because SQLite's pointers end with the next step or reset.
QVariant ColumnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
      return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
    }
    default: {
      // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
  }
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : db_(db) {
  const QByteArray text = sql.toUtf8();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_, text.constData(), static_cast<int>(text.size()),
                                    SQLITE_PREPARE_PERSISTENT, &statement_, &tail);
  if (rc != SQLITE_OK) RaiseSqliteFailure(db_, rc);
  // SQL made only of blanks or comments prepares without error but yields no statement.
  if (!statement_) RaiseDatabaseFailure(DatabaseError::kCommandFailed, QStringLiteral("empty statement"));
  // "SELECT 1; " passes, "SELECT 1; SELECT 2" is refused, and so is a comment after the semicolon.
  // The statement is finalized by hand because the destructor does not run when a constructor
  // throws.
  if (tail && QByteArray(tail).trimmed().size() > 0) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    RaiseDatabaseFailure(DatabaseError::kCommandFailed, QStringLiteral("more than one statement: ") + sql);
  }
  const int count = sqlite3_bind_parameter_count(statement_);
  // SQLite counts parameters from 1. One without a name is kept as an empty entry, and a name used
  // several times has one index and is listed once.
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(statement_, i);
    parameterNames_ << (name ? QString::fromUtf8(name) : QString());
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::Bind(const QString& name, const QVariant& value) {
  const int index = sqlite3_bind_parameter_index(statement_, name.toUtf8().constData());
  if (index == 0) RaiseDatabaseFailure(DatabaseError::kItemNotFound, QStringLiteral("no parameter ") + name);
  int rc = SQLITE_OK;
  switch (value.typeId()) {
    case QMetaType::UnknownType:
      rc = sqlite3_bind_null(statement_, index);
      break;
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
      rc = sqlite3_bind_int64(statement_, index, value.toLongLong());
      break;
    case QMetaType::Double:
      rc = sqlite3_bind_double(statement_, index, value.toDouble());
      break;
    // Types not listed above, dates among them, are bound as their toString() text. SQLite has to
    // copy it, since the buffer ends with this block.
    default: {
      const QByteArray text = value.toString().toUtf8();
      rc = sqlite3_bind_text(statement_, index, text.constData(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) RaiseSqliteFailure(db_, rc, QStringLiteral("binding ") + name);
}

RecordSet SqliteStatement::Run() {
  // Whatever happens, the statement goes back to its prepared state.
  struct ResetGuard {
    sqlite3_stmt* statement;
    // A reset alone keeps the bound values, so they are cleared separately; a parameter not bound
    // before the next run is then NULL.
    ~ResetGuard() {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
  } guard{statement_};

  QStringList columns;
  // Columns are read before the first step, so a result without rows still carries their names.
  const int columnCount = sqlite3_column_count(statement_);
  for (int i = 0; i < columnCount; ++i) columns << QString::fromUtf8(sqlite3_column_name(statement_, i));
  std::vector<RecordSet::Row> rows;
  for (;;) {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) break;
    // The failure is built before the guard's reset runs, so it carries the message of this step.
    if (rc != SQLITE_ROW) RaiseSqliteFailure(db_, rc);
    RecordSet::Row row;
    row.reserve(static_cast<std::size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i) row.push_back(ColumnValue(statement_, i));
    rows.push_back(std::move(row));
  }
  return RecordSet(std::move(columns), std::move(rows));
}

}  // namespace vistrand
