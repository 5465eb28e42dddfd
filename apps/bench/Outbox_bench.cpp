// Alarm-row delivery beside its floor, in the same run on the same database:
// the outbox's delivery (what its writer thread does, up to 100 rows in one
// transaction) against a plain prepared single-row INSERT loop, one
// transaction per row, through the backend's own C API (libpq, SQLite).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

#include "BenchDatabase.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/outbox/OutboxDelivery.h"
#include "hostdb/outbox/OutboxJournal.h"

namespace vistrand {
namespace {

constexpr int kRowsPerRound = 1000;

// Every row of every round starts at a second of its own, so no two are the same alarm.
struct AlarmClock {
  qint64 second = 0;
  QDateTime Next() { return QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(second++); }
};

// The floor on PostgreSQL: one prepared INSERT, executed once per row.
bool PostgresFloorRound(PGconn* conn, AlarmClock& clock) {
  for (int i = 0; i < kRowsPerRound; ++i) {
    const QDateTime start = clock.Next();
    const QByteArray startText = start.toString(Qt::ISODate).toUtf8();
    const QByteArray endText = start.addSecs(5).toString(Qt::ISODate).toUtf8();
    const QByteArray key = "floor-" + QByteArray::number(clock.second);
    const char* values[] = {"1", "Front door", startText.constData(), endText.constData(),
                            "1", "Alarm",      key.constData()};
    PGresult* result = PQexecPrepared(conn, "floor", 7, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!ok) return false;
  }
  return true;
}

// The floor on SQLite: one prepared INSERT, stepped once per row, on the file's own settings.
bool SqliteFloorRound(sqlite3_stmt* insert, AlarmClock& clock) {
  for (int i = 0; i < kRowsPerRound; ++i) {
    const QDateTime start = clock.Next();
    const QByteArray startText = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    const QByteArray endText = start.addSecs(5).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    const QByteArray key = "floor-" + QByteArray::number(clock.second);
    sqlite3_bind_text(insert, 1, startText.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, endText.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, key.constData(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (rc != SQLITE_DONE) return false;
  }
  return true;
}

void BM_AlarmRowFloor(benchmark::State& state) {
  BenchDatabase database(state.range(0) != 0);
  if (database.problem()) {
    state.SkipWithError(database.problem());
    return;
  }
  AlarmClock clock;
  const char* sql =
      "INSERT INTO dvr_alarms (id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, "
      "bln_motion, delivery_key) VALUES ";
  if (database.postgres()) {
    PGconn* conn = PQconnectdb(database.target().toUtf8().constData());
    PGresult* prepared = PQprepare(
        conn, "floor",
        (QByteArray(sql) + "($1, $2, $3::timestamp, $4::timestamp, $5, $6, 0, $7)").constData(), 7, nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    for (auto _ : state) {
      if (!ok || !PostgresFloorRound(conn, clock)) {
        state.SkipWithError("the floor's insert failed");
        break;
      }
    }
    PQfinish(conn);
  } else {
    sqlite3* db = nullptr;
    sqlite3_open(database.target().toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, (QByteArray(sql) + "(1, 'Front door', ?1, ?2, 1, 'Alarm', 0, ?3)").constData(), -1,
                       &insert, nullptr);
    for (auto _ : state) {
      if (!insert || !SqliteFloorRound(insert, clock)) {
        state.SkipWithError("the floor's insert failed");
        break;
      }
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerRound);
}
BENCHMARK(BM_AlarmRowFloor)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Fills the journal with one round of rows in one transaction (outside the
// timing: what is timed is their delivery).
bool FillJournal(const QString& path, AlarmClock& clock) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO outbox (queued_at, procedure, cmd_index, parameters) "
                     "VALUES (?1, 'usp_DVR_Alarms_Insert', 1, ?2)",
                     -1, &insert, nullptr);
  bool ok = insert != nullptr;
  for (int i = 0; ok && i < kRowsPerRound; ++i) {
    const QDateTime start = clock.Next();
    const QJsonArray pairs{QJsonArray{QStringLiteral("@ID_DVR_Config"), QStringLiteral("1")},
                           QJsonArray{QStringLiteral("@CameraName"), QStringLiteral("Front door")},
                           QJsonArray{QStringLiteral("@StartTime"), DateTimeUSFormat(start)},
                           QJsonArray{QStringLiteral("@EndTime"), DateTimeUSFormat(start.addSecs(5))},
                           QJsonArray{QStringLiteral("@Frames"), QStringLiteral("1")},
                           QJsonArray{QStringLiteral("@AlarmType"), QStringLiteral("Alarm")}};
    const QByteArray queued = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
    const QByteArray parameters = QJsonDocument(pairs).toJson(QJsonDocument::Compact);
    sqlite3_bind_text(insert, 1, queued.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, parameters.constData(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Takes the set-based alarm insert away from the benchmark's database, as on
// a database whose procedures predate it: the writer then sends one call per row.
bool ForgetBatchForm(const BenchDatabase& database) {
  if (database.postgres())
    return RunOnServer(database.target(), QStringLiteral("DROP FUNCTION \"usp_DVR_Alarms_Insert_Batch\""));
  sqlite3* db = nullptr;
  const bool ok = sqlite3_open(database.target().toUtf8().constData(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, "DELETE FROM procedures WHERE name = 'usp_DVR_Alarms_Insert_Batch'",
                               nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The outbox's delivery of a journal of waiting rows: what its writer thread
// does, batch after batch, each row removed from the journal once stored;
// with the set-based procedure (batch:1) or one call per row (batch:0).
void BM_AlarmRowOutboxDelivery(benchmark::State& state) {
  BenchDatabase database(state.range(0) != 0);
  if (database.problem()) {
    state.SkipWithError(database.problem());
    return;
  }
  if (state.range(1) == 0 && !ForgetBatchForm(database)) {
    state.SkipWithError("cannot take the set-based procedure away");
    return;
  }
  try {
    const QString path = QDir(database.folder()).filePath(QStringLiteral("AlarmOutbox.db"));
    OutboxJournal journal(path, OutboxJournal::Sync::Normal);  // as the writer opens it
    DatabaseConnection host;
    host.OpenOrFail(database.connectionString(), CallLimits::Worker());
    AlarmClock clock;
    for (auto _ : state) {
      state.PauseTiming();
      const bool filled = FillJournal(path, clock);
      state.ResumeTiming();
      if (!filled) {
        state.SkipWithError("cannot fill the journal");
        break;
      }
      int delivered = 0;
      for (;;) {
        const DeliveryStep step = OutboxDelivery(journal, host).DeliverNext();
        if (step.failure || step.setAside > 0) {
          state.SkipWithError("a row was not delivered");
          return;
        }
        if (step.delivered == 0) break;
        delivered += step.delivered;
      }
      if (delivered != kRowsPerRound) {
        state.SkipWithError("not every row was delivered");
        break;
      }
    }
  } catch (const Failure& failure) {
    state.SkipWithError(qPrintable(failure.description()));
    return;
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerRound);
}
BENCHMARK(BM_AlarmRowOutboxDelivery)
    ->ArgNames({"postgres", "batch"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Making one row durable in the journal, as the event loop does for every alarm row.
void BM_AlarmRowJournalAppend(benchmark::State& state) {
  QTemporaryDir folder;
  try {
    OutboxJournal journal(QDir(folder.path()).filePath(QStringLiteral("AlarmOutbox.db")));
    AlarmClock clock;
    for (auto _ : state) {
      const QDateTime start = clock.Next();
      journal.Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1,
                     {{QStringLiteral("@CameraName"), QStringLiteral("Front door")},
                      {QStringLiteral("@StartTime"), DateTimeUSFormat(start)}});
    }
  } catch (const Failure& failure) {
    state.SkipWithError(qPrintable(failure.description()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AlarmRowJournalAppend)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Rows made durable together, as one response tick makes them: N appends in
// one group, one commit. Items are rows, so items_per_second compares with
// the single append above.
void BM_AlarmRowJournalGroupAppend(benchmark::State& state) {
  QTemporaryDir folder;
  const auto rows = static_cast<int>(state.range(0));
  try {
    OutboxJournal journal(QDir(folder.path()).filePath(QStringLiteral("AlarmOutbox.db")));
    AlarmClock clock;
    for (auto _ : state) {
      journal.BeginGroup();
      for (int i = 0; i < rows; ++i) {
        const QDateTime start = clock.Next();
        journal.Append(QStringLiteral("usp_DVR_Alarms_Insert"), 1,
                       {{QStringLiteral("@CameraName"), QStringLiteral("Front door")},
                        {QStringLiteral("@StartTime"), DateTimeUSFormat(start)}});
      }
      journal.CommitGroup();
    }
  } catch (const Failure& failure) {
    state.SkipWithError(qPrintable(failure.description()));
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_AlarmRowJournalGroupAppend)
    ->ArgName("rows")
    ->Arg(1)
    ->Arg(16)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace vistrand
