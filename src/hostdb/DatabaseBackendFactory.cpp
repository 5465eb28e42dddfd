/*
 * Turns the kind of a parsed connection string into the matching concrete backend, passing on the
 * connection details and call limits.
 */
#include "hostdb/DatabaseBackendFactory.h"

#include "hostdb/DatabaseErrors.h"
#include "hostdb/PostgresBackend.h"
#include "hostdb/SqliteBackend.h"

namespace vistrand {

std::unique_ptr<DatabaseBackend> OpenDatabaseBackend(const ConnectionString& connection, BackendOpenMode mode,
                                                     CallLimits limits) {
  switch (connection.kind()) {
    case ConnectionString::Kind::Sqlite:
      return std::make_unique<SqliteBackend>(connection.sqlitePath(),
                                             mode == BackendOpenMode::CreateIfMissing, limits);
    // The mode plays no part here; only the SQLite branch can create a missing database.
    case ConnectionString::Kind::PostgreSql:
      return std::make_unique<PostgresBackend>(connection.conninfo(), connection.password(), limits);
    case ConnectionString::Kind::None:
      break;
  }
  // Kind::None lands here, with the connection string's own problem text.
  RaiseDatabaseFailure(DatabaseError::kUnavailable, connection.problem());
}

}  // namespace vistrand
