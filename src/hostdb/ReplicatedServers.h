#pragma once

#include <QString>
#include <optional>

namespace vistrand {

// The PostgreSQL servers a connection string names, and whether it asks libpq
// to keep only one that takes writes (target_session_attrs read-write or
// primary): without that, a connection may land on a standby.
struct NamedServers {
  int count = 0;
  bool writableOnly = false;
  QString targetSessionAttrs;  // as the string gives it ("" when it does not)
};

// Nothing for a string that names no PostgreSQL server (SQLite), or one libpq cannot read.
std::optional<NamedServers> ServersNamedBy(const QString& connectionString);

}  // namespace vistrand
