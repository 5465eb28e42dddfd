#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "foundation/database/DBspCommandOutput.h"
#include "foundation/database/DatabaseAdministration.h"
#include "foundation/database/DatabaseState.h"
#include "foundation/database/TarsenUserPool.h"

namespace vistrand {
namespace {

bool RunOnServer(const QString& connectionString, const QString& sql) {
  PGconn* conn = PQconnectdb(connectionString.toUtf8().constData());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  if (ok) {
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
  }
  PQfinish(conn);
  return ok;
}

// A host database with one DVR (ID 1) and one login, opened as the shared
// connection: an SQLite file in a temporary folder, or a scratch database on
// the server VISTRAND_TEST_PG names.
class BenchDatabase {
 public:
  explicit BenchDatabase(bool postgres) {
    qputenv("VISTRAND_HOME", folder_.path().toUtf8());
    if (!postgres) {
      connectionString_ = QStringLiteral("sqlite:") + folder_.filePath(QStringLiteral("bench.db"));
    } else {
      server_ = qEnvironmentVariable("VISTRAND_TEST_PG");
      if (server_.isEmpty()) {
        problem_ = "set VISTRAND_TEST_PG to a PostgreSQL server";
        return;
      }
      name_ = QStringLiteral("vistrand_bench_%1").arg(QCoreApplication::applicationPid());
      RunOnServer(server_, QStringLiteral("DROP DATABASE IF EXISTS ") + name_);
      if (!RunOnServer(server_, QStringLiteral("CREATE DATABASE ") + name_)) {
        problem_ = "cannot create the benchmark database";
        return;
      }
      connectionString_ = server_ + QStringLiteral(" dbname=") + name_;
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
  ~BenchDatabase() {
    Database() = {};
    if (!name_.isEmpty()) RunOnServer(server_, QStringLiteral("DROP DATABASE IF EXISTS ") + name_);
    qunsetenv("VISTRAND_HOME");
  }
  const char* problem() const { return problem_; }

 private:
  QTemporaryDir folder_;
  QString server_;
  QString name_;
  QString connectionString_;
  const char* problem_ = nullptr;
};

// One alarm row per iteration through the stored-procedure runner, as the
// alarm writers store them (each row a transaction of its own).
void BM_AlarmRowInsert(benchmark::State& state) {
  BenchDatabase database(state.range(0) != 0);
  if (database.problem()) {
    state.SkipWithError(database.problem());
    return;
  }
  const QDateTime base(QDate(2020, 1, 1), QTime(0, 0));
  qint64 second = 0;
  auto& db = Database();
  for (auto _ : state) {
    const QDateTime start = base.addSecs(second++);
    DBspCommandOutput(db.lReturnCode, QStringLiteral("usp_DVR_Alarms_Insert"), 1, {}, db.lOutputValue,
                      {{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")},
                       {QStringLiteral("@CameraName"), QStringLiteral("Front door")},
                       {QStringLiteral("@StartTime"), DateTimeUSFormat(start)},
                       {QStringLiteral("@EndTime"), DateTimeUSFormat(start.addSecs(10))},
                       {QStringLiteral("@Frames"), QStringLiteral("1")},
                       {QStringLiteral("@AlarmType"), QStringLiteral("Gen. Alarm")}});
    if (db.lReturnCode != 0) {
      state.SkipWithError("alarm insert failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlarmRowInsert)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Taking the DVR's login and giving it back, as a server start and stop do.
void BM_LoginTakeAndRelease(benchmark::State& state) {
  BenchDatabase database(state.range(0) != 0);
  if (database.problem()) {
    state.SkipWithError(database.problem());
    return;
  }
  QString user, password;
  for (auto _ : state) {
    if (!GetTarsenUser(1, user, password, {}, {}, 0) || !ReleaseTarsenUser(1, user, 1)) {
      state.SkipWithError("login take or release failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoginTakeAndRelease)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace vistrand
