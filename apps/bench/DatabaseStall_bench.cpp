// The event loop while the host database fails: a workstation sends command
// 41 every 50 ms while the DVR reports an alarm input set or reset every
// 100 ms (each reset an alert and an alarm row), first with the database
// well, then, in the same run, while it is locked (SQLite, another
// connection holding an exclusive lock), down (PostgreSQL refusing every
// session) or slow (PostgreSQL, the alarm table locked by another session).
// The figures are the longest gap between two replies and the longest round
// trip of each phase; the workstation runs on a thread of its own.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "BenchDatabase.h"
#include "BenchHost.h"
#include "client/EventWait.h"
#include "client/FreePort.h"
#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "com/HostObject.h"
#include "com/HostReferences.h"
#include "components/ProductComponents.h"
#include "components/socketserver/WinSockServer.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "echo-floor/RoundTripLoad.h"
#include "hostdb/DatabaseAdministration.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/outbox/AlarmOutbox.h"
#include "server/ServerProcessState.h"
#include "server/clsVistrand.h"
#include "watch/SiteWatch.h"

namespace vistrand {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The values are the benchmark's argument; kSqliteLocked runs on SQLite, the other two on
// PostgreSQL.
enum Fault { kSqliteLocked, kPostgresDown, kPostgresSlow };
constexpr int kSendEveryMs = 50;
constexpr int kSendsPerPhase = 80;  // four seconds
// A phase of 80 sends at 50 ms lasts about 4 s, so it sees some 40 reports, or 20 set and reset
// pairs.
constexpr int kReportEveryMs = 100;

// A server object on a host database of its own, logged in to a simulated DVR.
class StallSystem {
 public:
  // When the database has a problem this returns early and leaves dvr_ and server_ null, so
  // callers check problem() before they use dvr() or server().
  explicit StallSystem(bool postgres) : database_(postgres) {
    if (database_.problem()) return;
    // The simulated DVR is on 127.0.0.1: a DVR row of its own, with sixteen cameras and a login.
    DatabaseAdministration admin(database_.connectionString());
    const std::int32_t dvrId =
        admin.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Bench"), QStringLiteral("A200"));
    for (int i = 0; i < 16; ++i)
      admin.AddCamera(dvrId, i, QStringLiteral("Camera %1").arg(i + 1), QStringLiteral("CAM-%1").arg(i + 1));
    admin.AddUser(dvrId, QStringLiteral("op1"), QStringLiteral("encrypted"));
    DvrSimulatorSettings settings;
    settings.logicalName = QStringLiteral("Vistrand-5");
    settings.users.insert(QStringLiteral("op1"), QStringLiteral("encrypted"));
    settings.keepAliveMs = 0;
    dvr_ = std::make_unique<DvrSimulator>(settings);
    dvr_->listen();
    RegisterProductComponents();
    RegisterServerObject();
    // Decryption hands the text back unchanged, so the stored password "encrypted" is exactly what
    // the simulated DVR expects for op1.
    ComponentFactory::Register(kEncryptionProgId, [] { return std::make_shared<PlainPasswords>(); });
    host_ = std::make_shared<BenchHost>(database_.connectionString());
    server_ = ComponentFactory::CreateAs<clsVistrand>(kServerObjectProgId);
    QStringList sCmd(18);
    sCmd[0] = QStringLiteral("TARSEN");
    sCmd[1] = QStringLiteral("127.0.0.1");
    sCmd[2] = sCmd[3] = QString::number(dvr_->port());
    sCmd[4] = QString::number(ws::FreeLoopbackPort());
    sCmd[5] = QStringLiteral("0");
    // The same number as in DisplayWindowAt(5) below, where the window is looked up to see whether
    // it has logged in.
    sCmd[6] = QStringLiteral("5");
    sCmd[7] = QStringLiteral("Bench");
    sCmd[8] = QStringLiteral("A200");
    sCmd[11] = QStringLiteral("0");
    sCmd[12] = QStringLiteral("60");
    sCmd[13] = QStringLiteral("Eastern Standard Time");
    sCmd[14] = QStringLiteral("2");
    sCmd[17] = QString::number(dvrId);
    // The wait starts only if Initialize succeeded, and it runs the event loop so that the login
    // can proceed. The window is tested for null before it is asked.
    ready_ = server_->Initialize(host_, host_, sCmd, host_, QStringLiteral("stall")) &&
             ws::WaitUntil([&] { return DisplayWindowAt(5) && DisplayWindowAt(5)->DvrConnected(); }, 10000);
  }
  ~StallSystem() {
    // server_ is null here if the constructor gave up early.
    if (server_ && server_->oSocket()) server_->oSocket()->DeviceFormClose();
    server_.reset();
    // The process-wide state back as it was, for the next system of the run.
    ServerProcess() = ServerProcessState{};
    ClearDisplayWindows();
    // Objects released with deleteLater would otherwise linger until an event loop next runs,
    // possibly into the next system; this deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    G_blnDisplayForm() = false;
    Database() = {};
    Host() = HostReferences{};
  }
  const char* problem() const {
    if (database_.problem()) return database_.problem();
    return ready_ ? nullptr : "the server object did not start";
  }
  BenchDatabase& database() { return database_; }
  DvrSimulator& dvr() { return *dvr_; }
  clsVistrand& server() { return *server_; }

 private:
  // Declared first and so destroyed last: the scratch database is dropped after the server object,
  // host and simulator are gone.
  BenchDatabase database_;
  std::unique_ptr<DvrSimulator> dvr_;
  std::shared_ptr<BenchHost> host_;
  std::shared_ptr<clsVistrand> server_;
  bool ready_ = false;
};

// What one phase measured, in milliseconds.
struct PhaseFigures {
  double longestGap = 0;
  double longestRoundTrip = 0;
  bool complete = true;
};

// Command 41 every kSendEveryMs from a thread of its own, while this thread
// runs the server's event loop.
PhaseFigures PacedRoundTrips(floor::RoundTripLoad& load) {
  // Written by the workstation thread alone and read here only after join, so it needs no lock.
  PhaseFigures figures;
  QEventLoop loop;
  std::thread workstation([&] {
    const auto start = steady_clock::now();
    std::optional<steady_clock::time_point> lastReply;
    for (int i = 0; i < kSendsPerPhase; ++i) {
      // Send times are counted from the start, not from the last reply, so a delay does not shift
      // the schedule. If the reply to send 0 comes at 220 ms, sends 1 to 4 (due at 50 to 200 ms)
      // follow without sleeping, and send 5 waits for 250 ms if they are answered by then.
      std::this_thread::sleep_until(start + milliseconds(i * kSendEveryMs));
      const auto sent = steady_clock::now();
      // Blocks until the reply is in, so at most one command is outstanding.
      const floor::RoundTripFigures trip = load.Run("41", 1, 10000);
      const auto replied = steady_clock::now();
      if (!trip.complete) {
        figures.complete = false;
        break;
      }
      const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
      figures.longestRoundTrip = std::max(figures.longestRoundTrip, ms(replied - sent));
      // The gap includes the pacing, so about 50 ms is normal. With replies at 60 ms and 400 ms
      // the gap is 340 ms, while the round trip of the command sent at 100 ms is 300 ms.
      if (lastReply) figures.longestGap = std::max(figures.longestGap, ms(replied - *lastReply));
      lastReply = replied;
    }
    // Queued, so that quit runs on the loop's own thread and is not lost if the workstation
    // finishes before exec has begun. It is reached after a failed trip too, or exec would not
    // return.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  workstation.join();
  return figures;
}

// Makes the database fail in one way until lifted.
class DatabaseFault {
 public:
  DatabaseFault(Fault fault, BenchDatabase& database) : fault_(fault), database_(database) {}
  // Returns true once the fault is in force; it then lasts until Lift.
  bool Apply() {
    switch (fault_) {
      case kSqliteLocked:
        // The transaction stays open on a connection of its own, and its lock keeps other
        // connections from writing until Lift commits.
        return sqlite3_open(database_.target().toUtf8().constData(), &holder_) == SQLITE_OK &&
               sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      case kPostgresDown:
        // New sessions are refused before the existing ones are ended; the other way round, a
        // client could reconnect in between. Both statements go through the server's own
        // connection string, as PostgreSQL does not let a session disallow connections to the
        // database it is in.
        return RunOnServer(Server(),
                           QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(Name())) &&
               RunOnServer(Server(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                    "WHERE datname = '%1'")
                                         .arg(Name()));
      case kPostgresSlow:
        // The lock lasts as long as this session's transaction, so the connection is kept in
        // locker_. ACCESS EXCLUSIVE conflicts even with plain reads: statements on dvr_alarms wait
        // instead of failing, while other tables stay usable.
        locker_ = PQconnectdb(database_.target().toUtf8().constData());
        return Exec(locker_, "BEGIN") && Exec(locker_, "LOCK TABLE dvr_alarms IN ACCESS EXCLUSIVE MODE");
    }
    return false;
  }
  void Lift() {
    if (holder_) {
      // Nothing was written; the commit only releases the lock.
      sqlite3_exec(holder_, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(holder_);
      holder_ = nullptr;
    }
    if (fault_ == kPostgresDown)
      RunOnServer(Server(), QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(Name()));
    if (locker_) {
      Exec(locker_, "COMMIT");
      PQfinish(locker_);
      locker_ = nullptr;
    }
  }

 private:
  // No separate check of the connection is needed: on a failed one PQexec yields an error or null
  // result, and PQresultStatus reports null as a fatal error. Only statements without rows count
  // as successful here.
  static bool Exec(PGconn* conn, const char* sql) {
    PGresult* result = PQexec(conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
  }
  QString Server() const { return qEnvironmentVariable("VISTRAND_TEST_PG"); }
  // Takes the text after the last "dbname=", because the server's string may name a database
  // itself: "dbname=postgres dbname=vistrand_bench_4242" gives vistrand_bench_4242.
  QString Name() const { return database_.target().section(QStringLiteral("dbname="), -1).trimmed(); }

  Fault fault_;
  BenchDatabase& database_;
  sqlite3* holder_ = nullptr;
  PGconn* locker_ = nullptr;
};

// Builds a fresh system for each fault, connects one workstation and keeps alarm reports coming
// while each iteration measures a calm phase and then a failing one. The results are in the
// counters; the benchmark's own time mostly reflects the fixed length of the phases.
void BM_Command41WhileTheDatabaseFails(benchmark::State& state) {
  const auto fault = static_cast<Fault>(state.range(0));
  StallSystem system(fault != kSqliteLocked);
  if (system.problem()) {
    state.SkipWithError(system.problem());
    return;
  }
  floor::RoundTripLoad load;
  std::string error;
  bool connected = false;
  {
    // Connecting blocks its thread while the server object needs this one to run events, so the
    // two work side by side until the queued quit.
    QEventLoop loop;
    std::thread connecting([&] {
      connected = load.Connect("127.0.0.1", system.server().ServerPort(), 1, error);
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    connecting.join();
  }
  if (!connected) {
    state.SkipWithError(error.c_str());
    return;
  }
  int report = 0;
  QTimer reports;
  reports.setInterval(kReportEveryMs);
  QObject::connect(&reports, &QTimer::timeout, [&] {
    // Each channel is set and then reset before the next one: reports 0 and 1 go to channel 1,
    // reports 2 and 3 to channel 2, 30 and 31 to channel 16, and report 32 starts again at channel
    // 1.
    system.dvr().reportEvent(QStringLiteral("Alarm"), report / 2 % 16 + 1,
                             report % 2 == 0 ? QStringLiteral("Set") : QStringLiteral("Reset"));
    ++report;
  });
  // The timer fires only while this thread runs events, which in the loop below means during the
  // phases.
  reports.start();
  PhaseFigures well;
  PhaseFigures failing;
  std::int64_t waitingAtEnd = 0;
  for (auto _ : state) {
    const PhaseFigures calm = PacedRoundTrips(load);
    DatabaseFault trouble(fault, system.database());
    if (!trouble.Apply()) {
      state.SkipWithError("cannot make the database fail");
      return;
    }
    const PhaseFigures stalled = PacedRoundTrips(load);
    // Read before the fault is lifted, since the outbox can start to drain after that. There may
    // be no outbox, hence the test.
    if (Database().outbox) waitingAtEnd = std::max(waitingAtEnd, Database().outbox->Waiting());
    // Lifted before the phases are judged, so that an unanswered command does not leave the
    // database failing on the way out.
    trouble.Lift();
    if (!calm.complete || !stalled.complete) {
      state.SkipWithError("a command went unanswered");
      return;
    }
    // The worst value over all iterations is kept, not an average, so a single long stall stays
    // visible.
    well.longestGap = std::max(well.longestGap, calm.longestGap);
    well.longestRoundTrip = std::max(well.longestRoundTrip, calm.longestRoundTrip);
    failing.longestGap = std::max(failing.longestGap, stalled.longestGap);
    failing.longestRoundTrip = std::max(failing.longestRoundTrip, stalled.longestRoundTrip);
  }
  // Reports stop first, so that no new alarms are added while the outbox gets up to 90 seconds to
  // deliver what it holds. This wait lies outside the timed loop.
  reports.stop();
  const bool delivered = Database().outbox && Database().outbox->WaitUntilDelivered(std::chrono::seconds(90));
  state.counters["gap_ms"] = failing.longestGap;
  state.counters["round_trip_ms"] = failing.longestRoundTrip;
  state.counters["well_gap_ms"] = well.longestGap;
  state.counters["well_round_trip_ms"] = well.longestRoundTrip;
  state.counters["rows_waiting"] = double(waitingAtEnd);
  state.counters["all_delivered"] = delivered ? 1 : 0;
  state.counters["rows_journaled"] = double(Watch().alarmRowsJournaled.Value());
}
// The iteration count is fixed because each one takes at least about eight seconds, two phases of
// four; otherwise the library would choose the count itself.
BENCHMARK(BM_Command41WhileTheDatabaseFails)
    ->ArgName("fault")  // 0 SQLite locked, 1 PostgreSQL down, 2 PostgreSQL slow
    ->Arg(kSqliteLocked)
    ->Arg(kPostgresDown)
    ->Arg(kPostgresSlow)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
