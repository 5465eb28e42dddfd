/*
 * Opens the database read-only, so that a missing file fails instead of being created, and runs
 * one count query on it.
 */
#include "load/AlarmRowCount.h"

#include <sqlite3.h>

namespace vistrand::load {

int AlarmRowCount(const QString& databasePath) {
  sqlite3* database = nullptr;
  int rows = -1;
  if (sqlite3_open_v2(databasePath.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT COUNT(*) FROM dvr_alarms", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      rows = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  // SQLite can hand back a handle even when the open fails, so the close runs on both paths.
  sqlite3_close(database);
  return rows;
}

}  // namespace vistrand::load
