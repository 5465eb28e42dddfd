#pragma once

#include <sqlite3.h>

#include <QString>
#include <source_location>

namespace vistrand {

// Raises the database failure that an SQLite result code stands for, with
// SQLite's message for the connection (and what, when given, in front).
[[noreturn]] void RaiseSqliteFailure(sqlite3* db, int resultCode, const QString& what = {},
                                     std::source_location where = std::source_location::current());

// The DatabaseError number of an extended SQLite result code and its message.
std::int32_t SqliteFailureNumber(int extendedCode, const QString& message);

}  // namespace vistrand
