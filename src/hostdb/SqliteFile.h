#pragma once

#include <sqlite3.h>

#include <QScopeGuard>
#include <QString>

namespace vistrand {

// Opens an SQLite file in WAL mode, with extended result codes and a wait of
// busyWaitMs for a lock held by another connection. Raises kUnavailable when
// the file cannot be opened or is not a database (the WAL switch is the first
// read).
sqlite3* OpenSqliteFile(const QString& path, int flags, int busyWaitMs);

// Closes the connection in db (and forgets it) when it goes out of scope
// undismissed: a constructor that opened it and fails after that leaves no
// connection open behind it.
[[nodiscard]] inline auto CloseSqliteUnlessKept(sqlite3*& db) {
  return qScopeGuard([&db] {
    sqlite3_close_v2(db);
    db = nullptr;
  });
}

// Runs SQL text (one or several statements); raises the failure its result code stands for.
void ExecSqlite(sqlite3* db, const char* sql, const QString& what = {});

// Runs body in a write transaction (BEGIN IMMEDIATE … COMMIT); a failure
// anywhere rolls everything back and is raised again.
template <typename Body>
void InSqliteTransaction(sqlite3* db, Body&& body) {
  ExecSqlite(db, "BEGIN IMMEDIATE");
  auto rollBack = qScopeGuard([db] { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); });
  body();
  ExecSqlite(db, "COMMIT");
  rollBack.dismiss();
}

}  // namespace vistrand
