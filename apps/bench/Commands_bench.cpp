// Round trips of workstation command 41 over loopback, beside the floor of a
// bare TCP echo of the same records, and a burst of DVR event reports turned
// into host alerts. Everything runs on the one event-loop thread, as the
// server does; logging stays at its defaults.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "client/EventWait.h"
#include "client/FreePort.h"
#include "client/WorkstationClient.h"
#include "components/ProductComponents.h"
#include "components/socketserver/WinSockServer.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrsim/DvrSimulator.h"
#include "foundation/ComponentFactory.h"
#include "foundation/Decryption.h"
#include "foundation/HostObject.h"
#include "foundation/database/DatabaseAdministration.h"
#include "server/clsVistrand.h"

namespace vistrand {
namespace {

using ws::WaitUntil;
using ws::WorkstationClient;

const QByteArray kPing = WorkstationClient::CommandRecord({"41"});

// The host as far as a server object needs it: the database's connection string.
class BenchHost : public HostObject {
 public:
  explicit BenchHost(QString connectionString) : connectionString_(std::move(connectionString)) {}
  QString ConnectionString() override { return connectionString_; }
  void IDVR_Callback(std::int16_t, std::int16_t, const QString&, std::int16_t) override {}

 private:
  QString connectionString_;
};

// Stored DVR passwords are kept in the clear for the benchmark.
class PlainPasswords : public HostObject {
 public:
  QVariant Decrypt(const QString& text) override { return text; }
};

// One server object on an SQLite host database, logged in to a simulated DVR
// with sixteen cameras; built once for the whole run.
class BenchSystem {
 public:
  static BenchSystem& Get() {
    static BenchSystem system;
    return system;
  }
  clsVistrand& server() { return *server_; }
  DvrSimulator& dvr() { return *dvr_; }
  frmDisplayTemplate& window() { return *DisplayWindowAt(3); }
  bool ready() const { return ready_; }
  // Waits until the clients of an earlier run are gone: the component takes 64 at most.
  bool NoClientsLeft() {
    auto* socket = dynamic_cast<WinSockServer*>(server_->oSocket().get());
    return socket && WaitUntil([&] { return socket->ClientCount() == 0; });
  }

 private:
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

  QTemporaryDir folder_;
  std::unique_ptr<DvrSimulator> dvr_;
  std::shared_ptr<BenchHost> host_;
  std::shared_ptr<clsVistrand> server_;
  bool ready_ = false;
};

// The floor: a TCP server that answers every record it reads with the reply
// command 41 gets, and does nothing else.
class EchoServer {
 public:
  EchoServer() {
    QObject::connect(&listener_, &QTcpServer::newConnection, &listener_, [this] {
      while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          const QByteArray bytes = socket->readAll();
          const qsizetype records = bytes.count('\x19');
          for (qsizetype i = 0; i < records; ++i)
            socket->write(
                "\x18"
                "41\x1aOK\x19");
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    listener_.listen(QHostAddress::LocalHost);
  }
  quint16 port() const { return listener_.serverPort(); }

 private:
  QTcpServer listener_;
};

// Clients that each keep one command in flight until each has had its share answered.
class RoundTripDriver {
 public:
  RoundTripDriver(quint16 port, int clients) {
    for (int i = 0; i < clients; ++i) {
      auto client = std::make_unique<WorkstationClient>();
      client->ConnectTo(QHostAddress::LocalHost, port);
      clients_.push_back(std::move(client));
    }
    connected_ = WaitUntil([&] {
      return std::all_of(clients_.begin(), clients_.end(), [](const auto& c) { return c->IsReady(); });
    });
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      QObject::connect(clients_[i].get(), &WorkstationClient::recordReceived, clients_[i].get(),
                       [this, i](const QByteArray&) { OnReply(i); });
    }
  }
  ~RoundTripDriver() {
    for (auto& client : clients_) client->Disconnect();
    WaitUntil([&] {
      return std::none_of(clients_.begin(), clients_.end(), [](const auto& c) { return c->IsConnected(); });
    });
  }
  bool connected() const { return connected_; }

  // Runs perClient commands on every client; the seconds it took, or a negative value when replies were
  // missing.
  double Run(int perClient) {
    left_.assign(clients_.size(), perClient);
    sentAt_.assign(clients_.size(), 0);
    answered_ = 0;
    const qsizetype expected = qsizetype(perClient) * qsizetype(clients_.size());
    clock_.start();
    for (std::size_t i = 0; i < clients_.size(); ++i) Send(i);
    const bool done = WaitUntil([&] { return answered_ == expected; }, 60000);
    const double seconds = double(clock_.nsecsElapsed()) / 1e9;
    return done ? seconds : -1.0;
  }
  std::vector<double>& latenciesUs() { return latenciesUs_; }

 private:
  void Send(std::size_t i) {
    --left_[i];
    sentAt_[i] = clock_.nsecsElapsed();
    clients_[i]->SendRaw(kPing);
  }
  void OnReply(std::size_t i) {
    latenciesUs_.push_back(double(clock_.nsecsElapsed() - sentAt_[i]) / 1e3);
    clients_[i]->TakeRecords();
    ++answered_;
    if (left_[i] > 0) Send(i);
  }

  std::vector<std::unique_ptr<WorkstationClient>> clients_;
  std::vector<int> left_;
  std::vector<qint64> sentAt_;
  std::vector<double> latenciesUs_;
  QElapsedTimer clock_;
  qsizetype answered_ = 0;
  bool connected_ = false;
};

double Percentile(std::vector<double>& values, double fraction) {
  if (values.empty()) return 0;
  const auto at = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// The median round trip of the echo floor for each client count, for the ratio of the server's.
std::map<int, double>& FloorMedians() {
  static std::map<int, double> medians;
  return medians;
}

void ReportRoundTrips(benchmark::State& state, RoundTripDriver& driver, qsizetype commands, double seconds) {
  std::vector<double>& latencies = driver.latenciesUs();
  state.counters["median_us"] = Percentile(latencies, 0.5);
  state.counters["p99_us"] = Percentile(latencies, 0.99);
  state.counters["commands_per_s"] = benchmark::Counter(double(commands) / seconds);
  state.SetItemsProcessed(commands);
}

constexpr int kCommandsPerClient = 2000;

void RunRoundTrips(benchmark::State& state, quint16 port, bool floor) {
  const int clients = int(state.range(0));
  RoundTripDriver driver(port, clients);
  if (!driver.connected()) {
    state.SkipWithError("the clients could not connect");
    return;
  }
  const int perClient = std::max(50, kCommandsPerClient / clients);
  qsizetype commands = 0;
  double total = 0;
  for (auto _ : state) {
    const double seconds = driver.Run(perClient);
    if (seconds < 0) {
      state.SkipWithError("replies were missing");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    commands += qsizetype(perClient) * clients;
  }
  ReportRoundTrips(state, driver, commands, total);
  const double median = state.counters["median_us"];
  if (floor) {
    FloorMedians()[clients] = median;
  } else if (FloorMedians().count(clients) && FloorMedians()[clients] > 0) {
    state.counters["median_vs_echo"] = median / FloorMedians()[clients];
  }
}

void BM_EchoFloorRoundTrip(benchmark::State& state) {
  static EchoServer echo;
  RunRoundTrips(state, echo.port(), true);
}
BENCHMARK(BM_EchoFloorRoundTrip)->Arg(1)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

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

void BM_Command41RoundTrip(benchmark::State& state) {
  BenchSystem* system = SystemFor(state);
  if (!system) return;
  RunRoundTrips(state, system->server().ServerPort(), false);
}
BENCHMARK(BM_Command41RoundTrip)->Arg(1)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
