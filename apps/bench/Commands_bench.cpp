// Round trips of workstation command 41 over loopback, beside the floor of an
// echo server in its own process measured in the same run, round trips while
// events are broadcast, and a burst of DVR event reports turned into host
// alerts. The server object runs on the one event-loop thread, as in the
// service; the round-trip clients run on a thread of their own. Logging stays
// at its defaults.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "BenchHost.h"
#include "RoundTripBatches.h"
#include "client/EventWait.h"
#include "client/FreePort.h"
#include "client/WorkstationClient.h"
#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "com/HostObject.h"
#include "components/ProductComponents.h"
#include "components/socketserver/WinSockServer.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "echo-floor/EchoFloorProcess.h"
#include "echo-floor/RoundTripLoad.h"
#include "foundation/ProcessParts.h"
#include "hostdb/DatabaseAdministration.h"
#include "server/clsVistrand.h"

namespace vistrand {
namespace {

using ws::WaitUntil;
using ws::WorkstationClient;

// One server object on an SQLite host database, logged in to a simulated DVR
// with sixteen cameras; built once for the whole run.
class BenchSystem {
 public:
  // A part of the bench's process object: it goes with it, before the application object.
  static BenchSystem& Get() { return ProcessPart<BenchSystem>(); }
  clsVistrand& server() { return *server_; }
  DvrSimulator& dvr() { return *dvr_; }
  frmDisplayTemplate& window() { return *DisplayWindowAt(3); }
  bool ready() const { return ready_; }
  // Waits until the clients of an earlier run are gone: the component takes 64 at most.
  bool NoClientsLeft() {
    auto* socket = dynamic_cast<WinSockServer*>(server_->oSocket().get());
    return socket && WaitUntil([&] { return socket->ClientCount() == 0; });
  }

  // Made once for the run, by the process object (Get).
  BenchSystem() {
    qputenv("VISTRAND_HOME", folder_.path().toUtf8());
    const QString database = QStringLiteral("sqlite:") + folder_.filePath(QStringLiteral("host.db"));
    DatabaseAdministration::InitializeDatabase(database);
    DatabaseAdministration admin(database);
    const std::int32_t dvrId =
        admin.AddDvr(QStringLiteral("127.0.0.1"), QStringLiteral("Bench"), QStringLiteral("BENCH-ADDR"));
    for (int i = 0; i < 16; ++i)
      admin.AddCamera(dvrId, i, QStringLiteral("Camera %1").arg(i + 1),
                      QStringLiteral("BENCH-CAM-%1").arg(i + 1));
    admin.AddUser(dvrId, QStringLiteral("bench"), QStringLiteral("bench-password"));

    DvrSimulatorSettings settings;
    settings.logicalName = QStringLiteral("Vistrand-3");
    settings.users.insert(QStringLiteral("bench"), QStringLiteral("bench-password"));
    settings.keepAliveMs = 0;
    dvr_ = std::make_unique<DvrSimulator>(settings);
    dvr_->listen();

    RegisterProductComponents();
    RegisterServerObject();
    ComponentFactory::Register(kEncryptionProgId, [] { return std::make_shared<PlainPasswords>(); });
    host_ = std::make_shared<BenchHost>(database);
    server_ = ComponentFactory::CreateAs<clsVistrand>(kServerObjectProgId);
    QStringList sCmd(18);
    sCmd[0] = QStringLiteral("TARSEN");
    sCmd[1] = QStringLiteral("127.0.0.1");
    sCmd[2] = sCmd[3] = QString::number(dvr_->port());
    sCmd[4] = QString::number(ws::FreeLoopbackPort());
    sCmd[5] = QStringLiteral("0");
    sCmd[6] = QStringLiteral("3");
    sCmd[7] = QStringLiteral("Bench");
    sCmd[8] = QStringLiteral("BENCH-ADDR");
    sCmd[11] = QStringLiteral("0");
    sCmd[12] = QStringLiteral("60");
    sCmd[13] = QStringLiteral("Eastern Standard Time");
    sCmd[14] = QStringLiteral("2");
    sCmd[17] = QString::number(dvrId);
    ready_ = server_->Initialize(host_, host_, sCmd, host_, QStringLiteral("bench")) &&
             WaitUntil([&] { return window().DvrConnected(); }, 10000);
  }

 private:
  QTemporaryDir folder_;
  std::unique_ptr<DvrSimulator> dvr_;
  std::shared_ptr<BenchHost> host_;
  std::shared_ptr<clsVistrand> server_;
  bool ready_ = false;
};

// The floor of a round trip: vistrand-echo-floor, a separate single-threaded
// epoll process speaking the same framing, started once for the run.
floor::EchoFloorProcess* EchoFloor(benchmark::State& state) {
  static floor::EchoFloorProcess process;
  static QString error;
  static const bool started = process.Start(error);
  if (!started) {
    state.SkipWithError(error.toStdString().c_str());
    return nullptr;
  }
  return &process;
}

// The benchmark system with no clients left from an earlier run, or nothing (the benchmark skipped).
BenchSystem* SystemFor(benchmark::State& state) {
  BenchSystem& system = BenchSystem::Get();
  if (!system.ready()) {
    state.SkipWithError("the server object did not start");
    return nullptr;
  }
  if (!system.NoClientsLeft()) {
    state.SkipWithError("earlier clients are still connected");
    return nullptr;
  }
  return &system;
}

// One batch of command 41 round trips on every client of load, run beside the event loop.
// CPU time the calling thread (the server's, the event loop's) has used.
qint64 ThisThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// CPU time a process has used, from the scheduler's own account (nanoseconds).
qint64 ProcessCpuNs(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  return stat.readAll().split(' ').value(0).toLongLong();
}

// One batch of command 41 round trips on every client of load, run beside the event loop; cpuNs
// reads the serving side's CPU time.
bool RunBatch(benchmark::State& state, floor::RoundTripLoad& load, int perClient, BatchFigures& into,
              const std::function<qint64()>& cpuNs = ThisThreadCpuNs) {
  floor::RoundTripFigures batch;
  const qint64 cpuBefore = cpuNs();
  RunBesideEventLoop([&] { batch = load.Run("41", perClient); });
  into.cpuNs += cpuNs() - cpuBefore;
  if (!batch.complete) {
    state.SkipWithError(batch.error.c_str());
    return false;
  }
  into.Add(batch);
  return true;
}

bool ConnectLoad(benchmark::State& state, floor::RoundTripLoad& load, quint16 port, int clients) {
  std::string error;
  bool connected = false;
  RunBesideEventLoop([&] { connected = load.Connect("127.0.0.1", port, clients, error); });
  if (!connected) state.SkipWithError(error.c_str());
  return connected;
}

constexpr int kCommandsPerBatch = 4000;

// Command 41 round trips against the server object and against the echo floor
// in the same run, batch for batch in turn, from clients on a thread of their
// own (so that the server's thread does only the server's work, as the
// floor's does). The ratios are the figures to read; the time is the server's.
void BM_Command41AgainstFloor(benchmark::State& state) {
  const int clients = int(state.range(0));
  floor::EchoFloorProcess* echo = EchoFloor(state);
  BenchSystem* system = echo ? SystemFor(state) : nullptr;
  if (!system) return;
  floor::RoundTripLoad floorLoad;
  floor::RoundTripLoad serverLoad;
  if (!ConnectLoad(state, floorLoad, echo->Port(), clients) ||
      !ConnectLoad(state, serverLoad, system->server().ServerPort(), clients))
    return;
  const int perClient = std::max(50, kCommandsPerBatch / clients);
  BatchFigures floorFigures;
  BatchFigures serverFigures;
  bool floorFirst = true;
  for (auto _ : state) {
    const double before = serverFigures.seconds;
    for (int turn = 0; turn < 2; ++turn) {
      const bool floorTurn = (turn == 0) == floorFirst;
      const bool done = floorTurn ? RunBatch(state, floorLoad, perClient, floorFigures,
                                             [echo] { return ProcessCpuNs(echo->ProcessId()); })
                                  : RunBatch(state, serverLoad, perClient, serverFigures);
      if (!done) return;
    }
    state.SetIterationTime(serverFigures.seconds - before);
    floorFirst = !floorFirst;
  }
  state.counters["median_us"] = serverFigures.Median();
  state.counters["p99_us"] = serverFigures.P99();
  state.counters["per_s"] = serverFigures.PerSecond();
  state.counters["floor_median_us"] = floorFigures.Median();
  state.counters["floor_p99_us"] = floorFigures.P99();
  state.counters["floor_per_s"] = floorFigures.PerSecond();
  state.counters["median_vs_floor"] = serverFigures.Median() / floorFigures.Median();
  state.counters["throughput_vs_floor"] = serverFigures.PerSecond() / floorFigures.PerSecond();
  state.counters["cpu_us_per_cmd"] = serverFigures.CpuUsPerCommand();
  state.counters["floor_cpu_us_per_cmd"] = floorFigures.CpuUsPerCommand();
  state.SetItemsProcessed(serverFigures.commands);
}
BENCHMARK(BM_Command41AgainstFloor)
    ->Arg(1)
    ->Arg(64)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An event record as a DVR alarm makes it, for the broadcasts.
const QString kAlarmEvent = QStringLiteral(
    "\x18"
    "44\x1a"
    "10334\x1a"
    "2026/12/30 10:00:00\x1a"
    "BENCH-CAM-4\x1a"
    "Bench\x1a"
    "127.0.0.1\x1a"
    "camera Camera 4\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x19");
constexpr int kBroadcastEveryMs = 1;

// Command 41 round trips while the server object sends an event record to
// every client each millisecond, beside the same round trips in quiet, batch
// for batch in turn: small writes of events and replies must not wait for
// each other's acknowledgements.
void BM_Command41WhileBroadcasting(benchmark::State& state) {
  const int clients = int(state.range(0));
  BenchSystem* system = SystemFor(state);
  if (!system) return;
  floor::RoundTripLoad load;
  if (!ConnectLoad(state, load, system->server().ServerPort(), clients)) return;
  const std::shared_ptr<SocketComponent> socket = system->server().oSocket();
  QTimer broadcast;
  broadcast.setTimerType(Qt::PreciseTimer);
  broadcast.setInterval(kBroadcastEveryMs);
  QObject::connect(&broadcast, &QTimer::timeout, [&] { socket->SendCommand(kAlarmEvent); });
  const int perClient = std::max(50, kCommandsPerBatch / clients);
  BatchFigures quiet;
  BatchFigures busy;
  for (auto _ : state) {
    if (!RunBatch(state, load, perClient, quiet)) return;
    broadcast.start();
    const double before = busy.seconds;
    const bool done = RunBatch(state, load, perClient, busy);
    broadcast.stop();
    if (!done) return;
    state.SetIterationTime(busy.seconds - before);
  }
  state.counters["p99_us"] = busy.P99();
  state.counters["median_us"] = busy.Median();
  state.counters["quiet_p99_us"] = quiet.P99();
  state.counters["quiet_median_us"] = quiet.Median();
  state.counters["p99_vs_quiet"] = busy.P99() / quiet.P99();
  state.SetItemsProcessed(busy.commands);
}
BENCHMARK(BM_Command41WhileBroadcasting)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 1,000 EVENT reports from the DVR at once (alarm inputs set and reset on
// sixteen channels): the time until a workstation has every host alert. The
// response ring is drained by calling its parse timer's handler directly;
// the window's own 100 ms timer would take a tenth of a second per report.
void BM_EventBurstToHostAlerts(benchmark::State& state) {
  constexpr int kReports = 1000;
  BenchSystem* found = SystemFor(state);
  if (!found) return;
  BenchSystem& system = *found;
  WorkstationClient watcher;
  watcher.ConnectTo(QHostAddress::LocalHost, system.server().ServerPort());
  if (!WaitUntil([&] { return watcher.IsReady(); })) {
    state.SkipWithError("the watcher could not connect");
    return;
  }
  int delivered = 0;
  QObject::connect(&watcher, &WorkstationClient::recordReceived, &watcher, [&](const QByteArray& record) {
    if (WorkstationClient::IsEventRecord(record)) ++delivered;
  });
  frmDisplayTemplate& window = system.window();
  int lost = 0;
  for (auto _ : state) {
    delivered = 0;
    watcher.TakeRecords();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kReports; ++i) {
      system.dvr().reportEvent(QStringLiteral("Alarm"), (i / 2) % 16 + 1,
                               i % 2 == 0 ? QStringLiteral("Set") : QStringLiteral("Reset"));
    }
    WaitUntil(
        [&] {
          while (!window.ResponseQueue.Next().isEmpty()) window.TimerParseXml_Timer();
          return delivered >= kReports;
        },
        120000);
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    lost += kReports - delivered;
  }
  state.counters["alerts_delivered"] = delivered;
  state.counters["alerts_lost"] = lost;
  state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_EventBurstToHostAlerts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
