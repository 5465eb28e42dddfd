/*
 * Maps SQLite result codes to the program's DatabaseError numbers and raises them with a readable
 * message. Extended codes that need their own number are matched first, and the rest fall back to
 * their primary code.
 */
#include "hostdb/SqliteErrors.h"

#include "hostdb/DatabaseErrors.h"

namespace vistrand {

std::int32_t SqliteFailureNumber(int extendedCode, const QString& message) {
  switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return DatabaseError::kIntegrityViolation;
    case SQLITE_CONSTRAINT_CHECK:
      // The schema names every length rule "<column>_length".
      return message.endsWith(QStringLiteral("_length")) ? DatabaseError::kDataOverflow
                                                         : DatabaseError::kConstraintViolation;
    case SQLITE_CONSTRAINT_DATATYPE:
      return DatabaseError::kCannotConvertValue;
    default:
      break;
  }
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff
  // is 10, SQLITE_IOERR. Constraints not matched above, such as NOT NULL and foreign keys, arrive
  // here.
  switch (extendedCode & 0xff) {
    case SQLITE_CONSTRAINT:
      return DatabaseError::kConstraintViolation;
    case SQLITE_MISMATCH:
      return DatabaseError::kCannotConvertValue;
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
      return DatabaseError::kDataOverflow;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DatabaseError::kBusy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
      return DatabaseError::kUnavailable;
    default:
      return DatabaseError::kCommandFailed;
  }
}

// With a connection, code and message come from its latest failed call and resultCode is not used,
// so raise before making another call on db. Without one, resultCode supplies both.
void RaiseSqliteFailure(sqlite3* db, int resultCode, const QString& what, std::source_location where) {
  const int extended = db ? sqlite3_extended_errcode(db) : resultCode;
  const QString message =
      db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
  const QString description = what.isEmpty() ? message : what + QStringLiteral(": ") + message;
  RaiseDatabaseFailure(SqliteFailureNumber(extended, message), description, where);
}

}  // namespace vistrand
