#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "BenchDatabase.h"
#include "foundation/DateTimeText.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DBspCommandOutput.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/loginpool/TarsenUserPool.h"

namespace vistrand {
namespace {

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

// What a standby DVR's start costs the event loop once its batched take comes back without a login:
// the window's own take again (refused: another live host holds the login) and the look at the pool
// that tells a standby from a fault, both on the shared connection.
void BM_RefusedTakeAndPoolLook(benchmark::State& state) {
  BenchDatabase database(state.range(0) != 0);
  if (database.problem()) {
    state.SkipWithError(database.problem());
    return;
  }
  const LoginHolder live{QStringLiteral("host-a/1-0-9001"), 60};
  const LoginHolder standby{QStringLiteral("host-b/1-0-9001"), 60};
  QString user, password;
  if (!GetTarsenUser(1, user, password, {}, {}, 0, live)) {
    state.SkipWithError("the live host's take failed");
    return;
  }
  const auto& connection = Database().oConnection;
  for (auto _ : state) {
    if (GetTarsenUser(1, user, password, {}, {}, 0, standby) != LoginPoolAnswer::NoneFree ||
        LookAtTarsenUsers(*connection, 1).holders.isEmpty()) {
      state.SkipWithError("the standby's take was not refused");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefusedTakeAndPoolLook)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace vistrand
