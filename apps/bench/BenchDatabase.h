#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vistrand {

// A host database with one DVR (ID 1) and one login, opened as the shared
// connection, in a temporary program folder (VISTRAND_HOME): an SQLite file
// there, or a scratch database on the server VISTRAND_TEST_PG names.
class BenchDatabase {
 public:
  explicit BenchDatabase(bool postgres);
  ~BenchDatabase();
  BenchDatabase(const BenchDatabase&) = delete;
  BenchDatabase& operator=(const BenchDatabase&) = delete;

  // Why there is no database (the benchmark is skipped); null when there is one.
  const char* problem() const { return problem_; }
  const QString& connectionString() const { return connectionString_; }
  // The SQLite file (SQLite) or the libpq connection string (PostgreSQL).
  const QString& target() const { return target_; }
  bool postgres() const { return !name_.isEmpty(); }
  QString folder() const { return folder_.path(); }

 private:
  QTemporaryDir folder_;
  QString server_;
  QString name_;
  QString connectionString_;
  QString target_;
  const char* problem_ = nullptr;
};

// Runs SQL on a PostgreSQL server; true when it succeeded.
bool RunOnServer(const QString& connectionString, const QString& sql);

}  // namespace vistrand
