/*
 * Opens SQLite databases in WAL mode and runs plain SQL on them, turning SQLite result codes into
 * database failures. OpenSqliteFile returns a handle the caller must close; when it throws, it has
 * closed the handle itself.
 */
#include "foundation/database/SqliteFile.h"

#include "foundation/FileModes.h"
#include "foundation/database/DatabaseErrors.h"
#include "foundation/database/SqliteErrors.h"

namespace vistrand {

sqlite3* OpenSqliteFile(const QString& path, int flags, int busyWaitMs) {
  // A database the program makes (the host's, the journal) is its user's alone;
  // SQLite gives its -wal and -shm files the same mode.
  const bool namesAFile =
      !path.isEmpty() && !path.startsWith(u':') && !path.startsWith(QStringLiteral("file:"));
  if ((flags & SQLITE_OPEN_CREATE) && namesAFile) CreateWithPermissions(path, kOwnerOnlyFile);
  sqlite3* db = nullptr;
  // SQLite may hand back a handle even when opening fails; its message is read first, then the
  // handle is closed.
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    RaiseDatabaseFailure(DatabaseError::kUnavailable, message + QStringLiteral(": ") + path);
  }
  try {
    sqlite3_extended_result_codes(db, 1);
    // Set before the WAL switch, which may itself have to wait for another connection's lock.
    sqlite3_busy_timeout(db, busyWaitMs);
    ExecSqlite(db, "PRAGMA journal_mode=WAL");
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  return db;
}

void ExecSqlite(sqlite3* db, const char* sql, const QString& what) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // Freed before the raise, which would otherwise skip it and leak the text.
  sqlite3_free(error);
  if (rc != SQLITE_OK) RaiseSqliteFailure(db, rc, what);
}

}  // namespace vistrand
