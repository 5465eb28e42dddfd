/*
 * Sets up and tears down the database that a benchmark runs against. The constructor picks an
 * SQLite file in the temporary folder or creates a scratch PostgreSQL database, then initialises
 * it, adds a DVR and a login, and opens it as the process-wide connection. A step that fails
 * leaves its reason in problem_, which callers check before using the rest. Since the environment
 * variable and the shared connection belong to the whole process, two instances must not overlap.
 */
#include "BenchDatabase.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <memory>

#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseState.h"

namespace vistrand {

bool RunOnServer(const QString& connectionString, const QString& sql) {
  PGconn* conn = PQconnectdb(connectionString.toUtf8().constData());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  // Keeps libpq from printing notices to stderr, such as the one DROP DATABASE IF EXISTS raises
  // when there is nothing to drop.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  if (ok) {
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
  }
  // A connection that failed to open still has to be finished, or its memory leaks.
  PQfinish(conn);
  return ok;
}

BenchDatabase::BenchDatabase(bool postgres) {
  qputenv("VISTRAND_HOME", folder_.path().toUtf8());
  if (!postgres) {
    target_ = folder_.filePath(QStringLiteral("bench.db"));
    connectionString_ = QStringLiteral("sqlite:") + target_;
  } else {
    server_ = qEnvironmentVariable("VISTRAND_TEST_PG");
    if (server_.isEmpty()) {
      problem_ = "set VISTRAND_TEST_PG to a PostgreSQL server";
      return;
    }
    // The process ID keeps concurrent runs apart: process 4242 gets vistrand_bench_4242. The DROP
    // below clears a leftover from an earlier process with the same ID.
    name_ = QStringLiteral("vistrand_bench_%1").arg(QCoreApplication::applicationPid());
    RunOnServer(server_, QStringLiteral("DROP DATABASE IF EXISTS ") + name_);
    if (!RunOnServer(server_, QStringLiteral("CREATE DATABASE ") + name_)) {
      problem_ = "cannot create the benchmark database";
      // An empty name tells the destructor that there is nothing to drop.
      name_.clear();
      return;
    }
    connectionString_ = server_ + QStringLiteral(" dbname=") + name_;
    target_ = connectionString_;
  }
  try {
    DatabaseAdministration::InitializeDatabase(connectionString_);
    DatabaseAdministration admin(connectionString_);
    admin.AddDvr(QStringLiteral("10.1.1.20"), QStringLiteral("Bench"), QStringLiteral("A100"));
    admin.AddUser(1, QStringLiteral("op1"), QStringLiteral("encrypted"));
  } catch (const Failure&) {
    problem_ = "cannot initialise the benchmark database";
    return;
  }
  auto connection = std::make_shared<DatabaseConnection>();
  if (!connection->Open(connectionString_)) problem_ = "cannot open the benchmark database";
  Database().oConnection = connection;
}

BenchDatabase::~BenchDatabase() {
  // The shared connection goes before the DROP, because PostgreSQL refuses to drop a database that
  // still has sessions.
  Database() = {};
  if (!name_.isEmpty()) RunOnServer(server_, QStringLiteral("DROP DATABASE IF EXISTS ") + name_);
  qunsetenv("VISTRAND_HOME");
}

}  // namespace vistrand
