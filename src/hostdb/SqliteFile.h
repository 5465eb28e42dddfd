#pragma once

#include <sqlite3.h>

#include <QString>

namespace vistrand {

// Opens an SQLite file in WAL mode, with extended result codes and a wait of
// busyWaitMs for a lock held by another connection. Raises kUnavailable when
// the file cannot be opened or is not a database (the WAL switch is the first
// read).
sqlite3* OpenSqliteFile(const QString& path, int flags, int busyWaitMs);

// Runs SQL text (one or several statements); raises the failure its result code stands for.
void ExecSqlite(sqlite3* db, const char* sql, const QString& what = {});

// Runs body in a write transaction (BEGIN IMMEDIATE … COMMIT); a failure
// anywhere rolls everything back and is raised again.
template <typename Body>
void InSqliteTransaction(sqlite3* db, Body&& body) {
  ExecSqlite(db, "BEGIN IMMEDIATE");
  try {
    body();
    ExecSqlite(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace vistrand
