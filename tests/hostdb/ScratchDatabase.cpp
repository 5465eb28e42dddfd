/*
 * Builds a throwaway database for a test and removes it afterwards. Both constructors first call
 * Create, which settles the connection string, and then load a schema through it: the current one
 * through DatabaseAdministration, or an older one from fixture scripts. Failures are not thrown to
 * the test but kept as text in unavailable_ or problem_, so those are to be read before the
 * database is used. databaseName_ is set only for a PostgreSQL database that was really created,
 * and it tells the destructor whether there is one to drop.
 */
#include "hostdb/ScratchDatabase.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QFile>
#include <atomic>

#include "foundation/FailureTrap.h"
#include "hostdb/ConnectionString.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseBackendFactory.h"

namespace vistrand::test {

const char* DatabaseKindName(DatabaseKind kind) {
  return kind == DatabaseKind::Sqlite ? "Sqlite" : "PostgreSql";
}

std::optional<QString> ScratchDatabase::PostgresServer() {
  const QString server = qEnvironmentVariable("VISTRAND_TEST_PG");
  if (server.isEmpty()) return std::nullopt;
  return server;
}

bool ScratchDatabase::RunOnServer(const QString& connectionString, const QString& sql) {
  // PQconnectdb hands back a connection object even when connecting fails, so PQfinish below runs
  // on both paths to free it.
  PGconn* conn = PQconnectdb(connectionString.toUtf8().constData());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    // A statement without rows, such as CREATE DATABASE, ends in PGRES_COMMAND_OK, and a query in
    // PGRES_TUPLES_OK; both count as success.
    ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) qWarning("RunOnServer: %s", PQresultErrorMessage(result));
    PQclear(result);
  }
  PQfinish(conn);
  return ok;
}

bool ScratchDatabase::Create() {
  if (kind_ == DatabaseKind::Sqlite) {
    connectionString_ = QStringLiteral("sqlite:") + folder_.filePath(QStringLiteral("host.db"));
  } else {
    const auto server = PostgresServer();
    if (!server) {
      unavailable_ = QStringLiteral("no PostgreSQL server: set VISTRAND_TEST_PG (scripts/test starts one)");
      return false;
    }
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // databases of one process apart: process 4242 makes vistrand_test_4242_1, then
    // vistrand_test_4242_2.
    databaseName_ =
        QStringLiteral("vistrand_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    if (!RunOnServer(*server, QStringLiteral("CREATE DATABASE ") + databaseName_)) {
      problem_ =
          QStringLiteral("cannot create a scratch database on the PostgreSQL server of VISTRAND_TEST_PG");
      // With the name cleared, the destructor does not try to drop a database that was never made.
      databaseName_.clear();
      return false;
    }
    // In a keyword string the last value of a keyword wins.
    connectionString_ = *server + QStringLiteral(" dbname=") + databaseName_;
  }
  return true;
}

ScratchDatabase::ScratchDatabase(DatabaseKind kind) : kind_(kind) {
  if (!Create()) return;
  try {
    DatabaseAdministration::InitializeDatabase(connectionString_);
  } catch (const Failure& failure) {
    // The failure is caught here, so the object counts as constructed and its destructor still
    // drops the PostgreSQL database.
    problem_ = QStringLiteral("cannot initialise the scratch database: ") + failure.description();
  }
}

namespace {

// The text of folder/<sqlite|postgresql>/name, or nothing when it cannot be read.
std::optional<QString> FixtureScript(DatabaseKind kind, const QString& folder, const QString& name) {
  const QString flavour =
      kind == DatabaseKind::Sqlite ? QStringLiteral("/sqlite/") : QStringLiteral("/postgresql/");
  QFile file(folder + flavour + name);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

}  // namespace

ScratchDatabase::ScratchDatabase(DatabaseKind kind, const QString& olderSchemaFolder) : kind_(kind) {
  if (!Create()) return;
  QString script;
  for (const QString& name : {QStringLiteral("schema.sql"), QStringLiteral("procedures.sql")}) {
    const std::optional<QString> part = FixtureScript(kind, olderSchemaFolder, name);
    if (!part) {
      problem_ = QStringLiteral("cannot read ") + name + QStringLiteral(" of ") + olderSchemaFolder;
      return;
    }
    // The added line break keeps a last line without one, say a -- comment, from swallowing the
    // first statement of the next script.
    script += *part + u'\n';
  }
  try {
    // For SQLite, Create only chose a path, so this open has to make the file; the PostgreSQL
    // database exists by now.
    const auto backend =
        OpenDatabaseBackend(ConnectionString::Parse(connectionString_), BackendOpenMode::CreateIfMissing);
    backend->ExecuteScript(script);
  } catch (const Failure& failure) {
    problem_ = QStringLiteral("cannot build the older schema: ") + failure.description();
  }
}

QString ScratchDatabase::RunFixtureScript(const QString& folder, const QString& name) const {
  const std::optional<QString> script = FixtureScript(kind_, folder, name);
  if (!script) return QStringLiteral("cannot read ") + name + QStringLiteral(" of ") + folder;
  try {
    const auto backend =
        OpenDatabaseBackend(ConnectionString::Parse(connectionString_), BackendOpenMode::ExistingDatabase);
    backend->ExecuteScript(*script);
  } catch (const Failure& failure) {
    return QStringLiteral("cannot run ") + name + QStringLiteral(": ") + failure.description();
  }
  return {};
}

ScratchDatabase::~ScratchDatabase() {
  // Empty for SQLite, whose file goes with the temporary folder.
  if (databaseName_.isEmpty()) return;
  // This connects with the server's own string because PostgreSQL refuses to drop the database a
  // session is connected to. FORCE ends sessions still open on it, which would otherwise make the
  // drop fail.
  RunOnServer(*PostgresServer(),
              QStringLiteral("DROP DATABASE IF EXISTS ") + databaseName_ + QStringLiteral(" WITH (FORCE)"));
}

}  // namespace vistrand::test
