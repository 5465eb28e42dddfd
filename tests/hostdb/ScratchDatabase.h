#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace vistrand::test {

enum class DatabaseKind { Sqlite, PostgreSql };

// Test parameter names ("Sqlite", "PostgreSql").
const char* DatabaseKindName(DatabaseKind kind);

// A fresh host database of one kind for one test, built from the shipped
// schema files: an SQLite file in a temporary folder, or a scratch database on
// the PostgreSQL server that VISTRAND_TEST_PG names (dropped again afterwards).
class ScratchDatabase {
 public:
  explicit ScratchDatabase(DatabaseKind kind);
  // Built from the schema.sql and procedures.sql of an older version kept in
  // olderSchemaFolder/<sqlite|postgresql>/, without a check of its version.
  ScratchDatabase(DatabaseKind kind, const QString& olderSchemaFolder);
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  // Why there is no server for this kind ("" when there is): the test is skipped, or fails in CI.
  const QString& unavailable() const { return unavailable_; }
  // Why the database could not be made although the server was there ("" when it was made).
  const QString& problem() const { return problem_; }
  // Its connection string, for DatabaseConnection::Open.
  const QString& connectionString() const { return connectionString_; }
  DatabaseKind kind() const { return kind_; }
  // The scratch database's name on the server (PostgreSQL).
  const QString& databaseName() const { return databaseName_; }

  // Runs folder/<sqlite|postgresql>/name on the database (a procedure put in
  // place of the shipped one, say); "" when it ran, else why not.
  QString RunFixtureScript(const QString& folder, const QString& name) const;

  // The server's libpq connection string, or nothing when no server is configured.
  static std::optional<QString> PostgresServer();
  // Runs SQL as the server's superuser on the scratch database (PostgreSQL only).
  static bool RunOnServer(const QString& connectionString, const QString& sql);

 private:
  // Makes the empty database (PostgreSQL) and sets the connection string; false when it cannot be made.
  bool Create();

  DatabaseKind kind_;
  QTemporaryDir folder_;
  QString databaseName_;
  QString connectionString_;
  QString unavailable_;
  QString problem_;
};

}  // namespace vistrand::test

// Skips (outside CI) or fails (CI=true) a test whose database server is not
// there; fails it when the database could not be built.
#define VISTRAND_REQUIRE_DATABASE(scratch)                                         \
  do {                                                                             \
    if (!(scratch).unavailable().isEmpty()) {                                      \
      if (qgetenv("CI") == "true") FAIL() << qPrintable((scratch).unavailable());  \
      GTEST_SKIP() << qPrintable((scratch).unavailable());                         \
    }                                                                              \
    ASSERT_TRUE((scratch).problem().isEmpty()) << qPrintable((scratch).problem()); \
  } while (false)
