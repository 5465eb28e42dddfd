#include "hostdb/SqliteFile.h"

#include <mutex>

#include "foundation/FileModes.h"
#include "hostdb/DatabaseErrors.h"
#include "hostdb/SqliteErrors.h"

namespace vistrand {
namespace {
// Closing any descriptor of a file drops every POSIX lock the process holds on
// it, SQLite's included. The empty file is made only when it is missing, and
// no other connection of the process opens a file while one is being made, so
// the descriptor that makes it is never one of a file SQLite has open.
std::mutex creating;
}  // namespace

sqlite3* OpenSqliteFile(const QString& path, int flags, int busyWaitMs) {
  // A database the program makes (the host's, the journal) is its user's alone;
  // SQLite gives its -wal and -shm files the same mode.
  const bool namesAFile =
      !path.isEmpty() && !path.startsWith(u':') && !path.startsWith(QStringLiteral("file:"));
  sqlite3* db = nullptr;
  int rc = SQLITE_OK;
  {
    const std::lock_guard lock(creating);
    if ((flags & SQLITE_OPEN_CREATE) && namesAFile) CreateWithPermissions(path, kOwnerOnlyFile);
    rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
  }
  if (rc != SQLITE_OK) {
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    RaiseDatabaseFailure(DatabaseError::kUnavailable, message + QStringLiteral(": ") + path);
  }
  auto closing = CloseSqliteUnlessKept(db);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyWaitMs);
  ExecSqlite(db, "PRAGMA journal_mode=WAL");
  closing.dismiss();
  return db;
}

void ExecSqlite(sqlite3* db, const char* sql, const QString& what) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc != SQLITE_OK) RaiseSqliteFailure(db, rc, what);
}

}  // namespace vistrand
