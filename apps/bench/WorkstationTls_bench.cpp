// Command 41 round trips over the workstation link inside TLS beside the same
// round trips without it, and beside the echo floor, in the same run: two
// socket components alike but for TLS, each answering on the event-loop
// thread, and the same Qt clients (QSslSocket, plain or encrypted) on a thread
// of their own, so the ratio is the cost of TLS alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "RoundTripBatches.h"
#include "client/ClientTls.h"
#include "client/EventWait.h"
#include "client/FreePort.h"
#include "components/socketserver/WinSockServer.h"
#include "echo-floor/EchoFloorProcess.h"
#include "echo-floor/RoundTripLoad.h"

namespace vistrand {
namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The server object as far as the round trip needs it: every record is answered CODE OK at once.
class AnsweringSink : public SocketEventSink {
 public:
  void Callback(std::int16_t iEventType, std::int16_t iEventID, const QString& sEventDescription) override {
    if (iEventType != kSocketEventDataArrival) return;
    if (const auto socket = server.lock())
      socket->CommandDone(iEventID, sEventDescription.mid(1).chopped(1) + QStringLiteral("\x1aOK"));
  }
  std::weak_ptr<WinSockServer> server;
};

// A certificate for 127.0.0.1 that signs itself, made with openssl for the run.
class SelfSignedCertificate {
 public:
  SelfSignedCertificate() {
    QProcess openssl;
    openssl.setWorkingDirectory(dir_.path());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key(), QStringLiteral("-out"), certificate()});
    ok_ = dir_.isValid() && openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    QFile::setPermissions(key(), QFile::ReadOwner | QFile::WriteOwner);
  }
  bool ok() const { return ok_; }
  QString certificate() const { return dir_.filePath(QStringLiteral("server.crt")); }
  QString key() const { return dir_.filePath(QStringLiteral("server.key")); }

 private:
  QTemporaryDir dir_;
  bool ok_ = false;
};

// Workstations on Qt's sockets, plain or inside TLS, that keep one command
// each in flight. They live on a thread of their own (Start), which runs
// their event loop; Connect and Run are called from any other thread.
class QtRoundTripLoad : public QObject {
 public:
  explicit QtRoundTripLoad(std::optional<QSslConfiguration> tls) : tls_(std::move(tls)) {
    thread_.start();
    moveToThread(&thread_);
  }
  ~QtRoundTripLoad() override {
    QMetaObject::invokeMethod(
        this, [this] { clients_.clear(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  bool Connect(quint16 port, int clients) {
    bool connected = false;
    QMetaObject::invokeMethod(
        this, [&] { connected = ConnectHere(port, clients); }, Qt::BlockingQueuedConnection);
    return connected;
  }
  floor::RoundTripFigures Run(int perClient) {
    floor::RoundTripFigures figures;
    QMetaObject::invokeMethod(
        this, [&] { figures = RunHere(perClient); }, Qt::BlockingQueuedConnection);
    return figures;
  }

 private:
  struct Client {
    std::unique_ptr<QSslSocket> socket;
    floor::RecordScanner scanner;
    std::int64_t sentAtNs = 0;
    int left = 0;
  };
  static constexpr char kRecord[] =
      "\x18"
      "41\x19";

  bool ConnectHere(quint16 port, int count) {
    int ready = 0;
    for (int i = 0; i < count; ++i) {
      auto client = std::make_unique<Client>();
      client->socket = std::make_unique<QSslSocket>();
      QSslSocket* socket = client->socket.get();
      QObject::connect(socket, tls_ ? &QSslSocket::encrypted : &QAbstractSocket::connected, this,
                       [socket, &ready] {
                         socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                         ++ready;
                       });
      if (tls_) {
        socket->setSslConfiguration(*tls_);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
      } else {
        socket->connectToHost(QHostAddress::LocalHost, port);
      }
      clients_.push_back(std::move(client));
    }
    const bool done = ws::WaitUntil([&] { return ready == count; }, 30000);
    for (auto& client : clients_) client->socket->disconnect(this);
    return done;
  }

  floor::RoundTripFigures RunHere(int perClient) {
    floor::RoundTripFigures figures;
    std::int64_t waiting = std::int64_t(perClient) * std::int64_t(clients_.size());
    const auto send = [](Client& client) {
      --client.left;
      client.sentAtNs = NowNs();
      client.socket->write(kRecord, sizeof kRecord - 1);
    };
    const std::int64_t startNs = NowNs();
    for (auto& entry : clients_) {
      Client& client = *entry;
      client.left = perClient;
      QObject::connect(client.socket.get(), &QIODevice::readyRead, this, [&] {
        client.scanner.Feed(client.socket->readAll().toStdString(), [&](std::string_view reply) {
          if (floor::RecordCode(reply) != "41") {
            ++figures.otherRecords;
            return;
          }
          figures.latenciesUs.push_back(double(NowNs() - client.sentAtNs) / 1e3);
          --waiting;
          if (client.left > 0) send(client);
        });
      });
      if (perClient > 0) send(client);
    }
    figures.complete = ws::WaitUntil([&] { return waiting == 0; }, 60000);
    figures.seconds = double(NowNs() - startNs) / 1e9;
    if (!figures.complete) figures.error = std::to_string(waiting) + " replies missing after 60 s";
    for (auto& client : clients_) client->socket->disconnect(this);
    return figures;
  }

  std::optional<QSslConfiguration> tls_;
  std::vector<std::unique_ptr<Client>> clients_;
  QThread thread_;
};

// A socket component on a free loopback port with an answering sink; TLS when files are given.
struct AnsweringComponent {
  explicit AnsweringComponent(const TlsFiles& tls) {
    SocketServerSettings settings;
    settings.tls = tls;
    settings.maxClients = 256;
    server = std::make_shared<WinSockServer>(settings);
    server->set_m_DVRCurrent(1);
    sink->server = server;
    port = ws::FreeLoopbackPort();
    listening = server->Connect(sink, QStringLiteral("BENCH"), port, QStringLiteral("BENCH-ADDR"), 0, false);
  }
  ~AnsweringComponent() { server->DeviceFormClose(); }
  std::shared_ptr<AnsweringSink> sink = std::make_shared<AnsweringSink>();
  std::shared_ptr<WinSockServer> server;
  quint16 port = 0;
  bool listening = false;
};

// Command 41 round trips inside TLS, without it, and against the echo floor,
// batch for batch in turn. The figure to read is tls_median_vs_plain; the time is TLS's.
void BM_Command41TlsAgainstPlain(benchmark::State& state) {
  const int clients = int(state.range(0));
  static QTemporaryDir home;
  if (qgetenv("VISTRAND_HOME").isEmpty()) qputenv("VISTRAND_HOME", home.path().toUtf8());
  static floor::EchoFloorProcess echo;
  static QString echoError;
  static const bool echoStarted = echo.Start(echoError);
  static SelfSignedCertificate certificate;
  if (!echoStarted || !certificate.ok()) {
    state.SkipWithError(echoStarted ? "openssl could not make a certificate"
                                    : echoError.toStdString().c_str());
    return;
  }
  AnsweringComponent plain(TlsFiles{});
  AnsweringComponent tls(TlsFiles{certificate.certificate(), certificate.key(), {}});
  if (!plain.listening || !tls.listening) {
    state.SkipWithError("a component did not listen");
    return;
  }
  QtRoundTripLoad plainLoad(std::nullopt);
  QtRoundTripLoad tlsLoad(ws::ClientTlsConfiguration(certificate.certificate(), {}));
  floor::RoundTripLoad floorLoad;
  bool connected = false;
  std::string error;
  RunBesideEventLoop([&] {
    connected = plainLoad.Connect(plain.port, clients) && tlsLoad.Connect(tls.port, clients) &&
                floorLoad.Connect("127.0.0.1", echo.Port(), clients, error);
  });
  if (!connected) {
    state.SkipWithError(error.empty() ? "the clients did not connect" : error.c_str());
    return;
  }
  const int perClient = std::max(50, 4000 / clients);
  BatchFigures plainFigures, tlsFigures, floorFigures;
  int turn = 0;
  for (auto _ : state) {
    const double before = tlsFigures.seconds;
    for (int i = 0; i < 3; ++i) {
      floor::RoundTripFigures batch;
      const int which = (turn + i) % 3;  // the order turns, so no path always goes first
      RunBesideEventLoop([&] {
        batch = which == 0   ? tlsLoad.Run(perClient)
                : which == 1 ? plainLoad.Run(perClient)
                             : floorLoad.Run("41", perClient);
      });
      if (!batch.complete) {
        state.SkipWithError(batch.error.c_str());
        return;
      }
      (which == 0 ? tlsFigures : which == 1 ? plainFigures : floorFigures).Add(batch);
    }
    state.SetIterationTime(tlsFigures.seconds - before);
    ++turn;
  }
  state.counters["tls_median_us"] = tlsFigures.Median();
  state.counters["tls_p99_us"] = tlsFigures.P99();
  state.counters["tls_per_s"] = tlsFigures.PerSecond();
  state.counters["plain_median_us"] = plainFigures.Median();
  state.counters["plain_p99_us"] = plainFigures.P99();
  state.counters["plain_per_s"] = plainFigures.PerSecond();
  state.counters["floor_median_us"] = floorFigures.Median();
  state.counters["tls_median_vs_plain"] = tlsFigures.Median() / plainFigures.Median();
  state.counters["plain_median_vs_floor"] = plainFigures.Median() / floorFigures.Median();
  state.SetItemsProcessed(tlsFigures.commands);
}
BENCHMARK(BM_Command41TlsAgainstPlain)
    ->Arg(1)
    ->Arg(64)
    ->Iterations(24)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
