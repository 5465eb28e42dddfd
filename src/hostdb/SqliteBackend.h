#pragma once

#include <sqlite3.h>

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "hostdb/CallLimits.h"
#include "hostdb/DatabaseBackend.h"
#include "hostdb/SqliteStatement.h"

namespace vistrand {

// The embedded database: one SQLite file in WAL mode. SQLite has no stored
// procedures, so the database keeps each procedure's body in its table
// "procedures", one statement per command index, with named parameters
// (@Name). A body is prepared once per connection and then bound by name.
class SqliteBackend : public DatabaseBackend {
 public:
  // Opens the file (creating it only when asked); raises kUnavailable when it
  // cannot be opened or is not a database. A lock held by another connection
  // is waited for at most limits.sqliteBusyWaitMs.
  SqliteBackend(const QString& path, bool createIfMissing, CallLimits limits);
  ~SqliteBackend() override;

  QStringList ParameterNames(const QString& procedure) override;
  ProcedureOutcome Execute(const QString& procedure, const std::vector<BoundParameter>& parameters) override;
  std::vector<RecordSet> ExecuteBatch(const QString& procedure,
                                      const std::vector<std::vector<BoundParameter>>& runs) override;
  void ExecuteScript(const QString& script) override;
  std::int32_t SchemaVersion() override;

 private:
  struct Variant {
    std::int64_t cmdIndex = 0;
    std::unique_ptr<SqliteStatement> statement;
  };
  struct Procedure {
    QStringList parameterNames;
    std::vector<Variant> variants;
  };

  Procedure& Lookup(const QString& procedure);
  void Exec(const char* sql);

  sqlite3* db_ = nullptr;
  QHash<QString, std::shared_ptr<Procedure>> procedures_;
};

}  // namespace vistrand
