// Host events a second: DVR reports turned into alarm rows in the outbox
// journal and event records to the workstations, by server objects on the one
// event-loop thread, beside a floor measured in the same run that makes the
// same system calls on one thread: read the DVR's lines, append them to a file
// with one flush per group, write one record per line to the DVR's
// workstation. The DVRs (simulators) and the workstations (a record counter)
// run on threads of their own, so the measured thread does only its own work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchHost.h"
#include "client/EventWait.h"
#include "client/FreePort.h"
#include "com/ComponentFactory.h"
#include "com/Decryption.h"
#include "com/HostObject.h"
#include "components/ProductComponents.h"
#include "dvr/DisplayWindows.h"
#include "dvr/frmDisplayTemplate.h"
#include "dvrprotocol/DvrElementWriter.h"
#include "dvrsim/DvrSimulator.h"
#include "echo-floor/RecordScanner.h"
#include "hostdb/DatabaseAdministration.h"
#include "server/clsVistrand.h"

namespace vistrand {
namespace {

constexpr int kChannels = 16;

// The text of one report, as the simulator sends it: alarm input channel set or reset.
bool ReportIsSet(int k) { return k % 2 == 0; }
int ReportChannel(int k) { return (k / 2) % kChannels + 1; }

// Report k of a burst from the DVR of this logical name, as the simulator words it. Each
// burst's reports are `second` seconds past 20:00 and on, one a second, so that no alarm
// row is one the host has already (a duplicate sends its writer's batch one row at a time).
QString ReportText(QStringView logicalName, int k, int second = 0) {
  const QTime at = QTime(20, 0).addSecs(second + k);
  return DvrElementText(u"EVENT", u"EventPolling") + DvrElementText(u"VS", logicalName) +
         DvrElementText(u"CHANNEL", QString::number(ReportChannel(k))) + DvrElementText(u"TYPE", u"Alarm") +
         DvrElementText(u"STATUS", ReportIsSet(k) ? u"Set" : u"Reset") +
         DvrElementText(u"TIMESTAMP", QStringLiteral("01/02/2027-") + at.toString(u"HH:mm:ss"));
}

// The display window of DVR 0; a DVR's logical name is "Vistrand-" and its window's number.
constexpr int kFirstWindow = 100;

// Each DVR at an address of its own, as the host finds a DVR's row by it.
QString DvrAddress(int i) { return QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250); }

// Counts the event records (code 44) that arrive on many workstation
// connections, on a thread of its own with its own epoll descriptor.
class EventRecordCounter {
 public:
  EventRecordCounter() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}
  ~EventRecordCounter() {
    Stop();
    for (const Peer& peer : peers_) ::close(peer.descriptor);
    ::close(epoll_);
  }
  // A connection to a workstation port on 127.0.0.1; false when refused.
  bool Connect(quint16 port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(descriptor);
      return false;
    }
    Watch(descriptor);
    return true;
  }
  // Counts the records of a descriptor of one's own (the floor's); closed here.
  void Watch(int descriptor) {
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    peers_.push_back({descriptor, {}});
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = peers_.size() - 1;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event);
  }
  void Start() {
    thread_ = std::thread([this] {
      std::vector<char> buffer(64 * 1024);
      epoll_event ready[64];
      while (!stop_.load()) {
        const int n = ::epoll_wait(epoll_, ready, 64, 20);
        for (int i = 0; i < n; ++i) {
          Peer& peer = peers_[ready[i].data.u64];
          for (ssize_t got; (got = ::read(peer.descriptor, buffer.data(), buffer.size())) > 0;)
            peer.scanner.Feed(std::string_view(buffer.data(), size_t(got)), [&](std::string_view record) {
              if (record.substr(1, 3) == "44\x1a") records_.fetch_add(1, std::memory_order_relaxed);
            });
        }
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::int64_t Records() const { return records_.load(std::memory_order_relaxed); }

 private:
  struct Peer {
    int descriptor;
    floor::RecordScanner scanner;
  };
  int epoll_;
  std::vector<Peer> peers_;  // fixed once Start runs
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> records_{0};
};

// The simulated DVRs, on a thread of their own.
class DvrThread {
 public:
  explicit DvrThread(int count) {
    anchor_.moveToThread(&thread_);
    thread_.start();
    Run([&] {
      for (int i = 0; i < count; ++i) {
        DvrSimulatorSettings settings;
        settings.logicalName = QStringLiteral("Vistrand-%1").arg(kFirstWindow + i);
        settings.users.insert(QStringLiteral("bench"), QStringLiteral("bench-password"));
        settings.keepAliveMs = 0;
        settings.listenAddress = DvrAddress(i);
        auto* dvr = new DvrSimulator(settings);
        dvr->listen();
        dvrs_.push_back(dvr);
      }
    });
  }
  ~DvrThread() {
    Run([&] { qDeleteAll(dvrs_); });
    thread_.quit();
    thread_.wait();
  }
  quint16 Port(int i) {
    quint16 port = 0;
    Run([&] { port = dvrs_[i]->port(); });
    return port;
  }
  int Polling() {
    int polling = 0;
    Run([&] {
      for (DvrSimulator* dvr : dvrs_) polling += dvr->pollingCount();
    });
    return polling;
  }
  // perDvr reports from every DVR; returns at once. Each DVR's burst goes
  // out in one write, so that the DVRs' thread is never what the server
  // objects wait for.
  void Report(int perDvr) {
    const int second = sent_;
    sent_ += perDvr;
    QMetaObject::invokeMethod(
        &anchor_,
        [this, perDvr, second] {
          for (DvrSimulator* dvr : dvrs_) {
            QStringList lines;
            for (int k = 0; k < perDvr; ++k) lines << ReportText(dvr->logicalName(), k, second);
            dvr->sendToAll(lines.join(u'\n'));
          }
        },
        Qt::QueuedConnection);
  }

 private:
  template <typename Work>
  void Run(Work&& work) {
    QMetaObject::invokeMethod(&anchor_, std::forward<Work>(work), Qt::BlockingQueuedConnection);
  }
  QThread thread_;
  QObject anchor_;  // on the DVR thread: what is invoked on it runs there
  std::vector<DvrSimulator*> dvrs_;
  int sent_ = 0;  // reports each DVR was asked for so far
};

// Server objects on an SQLite host database, each logged in to its own simulated DVR.
class ThroughputSystem {
 public:
  explicit ThroughputSystem(int count) : count_(count) {
    if (qEnvironmentVariableIsEmpty("VISTRAND_HOME")) qputenv("VISTRAND_HOME", folder_.path().toUtf8());
    const QString database = QStringLiteral("sqlite:") + folder_.filePath(QStringLiteral("host.db"));
    DatabaseAdministration::InitializeDatabase(database);
    DatabaseAdministration admin(database);
    RegisterProductComponents();
    RegisterServerObject();
    ComponentFactory::Register(kEncryptionProgId, [] { return std::make_shared<PlainPasswords>(); });
    host_ = std::make_shared<BenchHost>(database);
    dvrs_ = std::make_unique<DvrThread>(count);
    for (int i = 0; i < count; ++i) {
      const QString address = QStringLiteral("THROUGHPUT-%1").arg(i);
      const std::int32_t dvrId = admin.AddDvr(DvrAddress(i), QStringLiteral("Bench %1").arg(i), address);
      for (int c = 0; c < kChannels; ++c)
        admin.AddCamera(dvrId, c, QStringLiteral("Camera %1").arg(c + 1),
                        address + QStringLiteral("-CAM-%1").arg(c + 1));
      admin.AddUser(dvrId, QStringLiteral("bench"), QStringLiteral("bench-password"));
      auto server = ComponentFactory::CreateAs<clsVistrand>(kServerObjectProgId);
      const quint16 workstationPort = ws::FreeLoopbackPort();
      QStringList sCmd(18);
      sCmd[0] = QStringLiteral("TARSEN");
      sCmd[1] = DvrAddress(i);
      sCmd[2] = sCmd[3] = QString::number(dvrs_->Port(i));
      sCmd[4] = QString::number(workstationPort);
      sCmd[5] = QStringLiteral("0");
      sCmd[6] = QString::number(kFirstWindow + i);
      sCmd[7] = QStringLiteral("Bench %1").arg(i);
      sCmd[8] = address;
      sCmd[11] = QStringLiteral("0");
      sCmd[12] = QStringLiteral("60");
      sCmd[13] = QStringLiteral("Eastern Standard Time");
      sCmd[14] = QStringLiteral("2");
      sCmd[17] = QString::number(dvrId);
      if (!server->Initialize(host_, host_, sCmd, host_, QStringLiteral("bench"))) return;
      servers_.push_back(server);
      workstationPorts_.push_back(workstationPort);
    }
    ready_ = ws::WaitUntil([&] { return dvrs_->Polling() == count; }, 30000);
  }
  bool ready() const { return ready_; }
  int count() const { return count_; }
  DvrThread& dvrs() { return *dvrs_; }
  const std::vector<quint16>& workstationPorts() const { return workstationPorts_; }

 private:
  int count_;
  QTemporaryDir folder_;
  std::unique_ptr<DvrThread> dvrs_;
  std::shared_ptr<BenchHost> host_;
  std::vector<std::shared_ptr<clsVistrand>> servers_;
  std::vector<quint16> workstationPorts_;
  bool ready_ = false;
};

// The floor: on the calling thread, the system calls every host event needs at
// the least. Each DVR is one end of a socket pair fed by a thread of its own
// with the simulator's report texts; each pass of the loop reads what is there,
// appends each line to a file, makes the file durable once (the group commit:
// one flush for what one pass read), then writes one record per line to the
// DVR's workstation (the other socket pair, read by the record counter).
class EventFloor {
 public:
  EventFloor(int dvrs, const QString& journalPath, EventRecordCounter& counter)
      : epoll_(::epoll_create1(EPOLL_CLOEXEC)),
        journal_(
            ::open(journalPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {
    for (int i = 0; i < dvrs; ++i) {
      int dvr[2];
      int workstation[2];
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, dvr);
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, workstation);
      ::fcntl(dvr[1], F_SETFL, O_NONBLOCK);
      links_.push_back({dvr[0], dvr[1], workstation[0], {}, 0});
      counter.Watch(workstation[1]);
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = links_.size() - 1;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, dvr[1], &event);
    }
  }
  ~EventFloor() {
    for (const Link& link : links_) {
      ::close(link.feed);
      ::close(link.in);
      ::close(link.out);
    }
    ::close(journal_);
    ::close(epoll_);
  }
  bool ready() const { return journal_ >= 0 && epoll_ >= 0; }

  // perDvr reports from every DVR, served until the counter has a record for
  // each; the seconds from the first report sent to the last record counted.
  double Run(int perDvr, const EventRecordCounter& counter) {
    std::vector<QByteArray> texts;
    for (int k = 0; k < perDvr; ++k) texts.push_back(ReportText(u"Vistrand-100", k).toUtf8() + '\n');
    const std::int64_t expected = counter.Records() + std::int64_t(perDvr) * std::int64_t(links_.size());
    QElapsedTimer clock;
    clock.start();
    std::thread feeder([&] {
      for (const QByteArray& text : texts)
        for (const Link& link : links_)
          for (qsizetype sent = 0; sent < text.size();) {
            const ssize_t n = ::write(link.feed, text.constData() + sent, size_t(text.size() - sent));
            if (n <= 0) return;
            sent += n;
          }
    });
    std::vector<char> buffer(64 * 1024);
    const QByteArray record = QByteArray(
                                  "\x18"
                                  "44") +
                              QByteArray(12, '\x1a') + "event\x19";
    epoll_event ready[64];
    while (counter.Records() < expected && clock.elapsed() < 120000) {
      const int n = ::epoll_wait(epoll_, ready, 64, 10);
      std::vector<Link*> served;
      for (int i = 0; i < n; ++i) {
        Link& link = links_[ready[i].data.u64];
        for (ssize_t got; (got = ::read(link.in, buffer.data(), buffer.size())) > 0;) {
          link.partial.append(buffer.data(), got);
          for (qsizetype end; (end = link.partial.indexOf('\n')) >= 0;) {
            if (::write(journal_, link.partial.constData(), size_t(end + 1)) < 0) return -1;
            link.partial.remove(0, end + 1);
            ++link.pending;
          }
        }
        if (link.pending > 0) served.push_back(&link);
      }
      if (served.empty()) continue;
      ::fdatasync(journal_);
      for (Link* link : served) {
        for (; link->pending > 0; --link->pending)
          if (::write(link->out, record.constData(), size_t(record.size())) < 0) return -1;
      }
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    feeder.join();
    return seconds;
  }

 private:
  struct Link {
    int feed;  // the DVR's end
    int in;    // the floor's end
    int out;   // towards the workstation
    QByteArray partial;
    int pending;  // lines made durable in this pass, their records not yet written
  };
  int epoll_;
  int journal_;
  std::vector<Link> links_;
};

// Server objects for state.range(0) DVRs (built once for the iterations, as a
// service builds them once), and state.range(1) reports from every DVR per
// iteration. The iteration time is the server objects'; the counters give
// both rates and their ratio.
void BM_HostEventsAgainstFloor(benchmark::State& state) {
  const int dvrs = int(state.range(0));
  const int perDvr = int(state.range(1));
  const auto system = std::make_unique<ThroughputSystem>(dvrs);
  if (!system->ready()) {
    state.SkipWithError("the server objects did not all log in with event polling on");
    return;
  }
  EventRecordCounter workstations;
  for (const quint16 port : system->workstationPorts())
    if (!workstations.Connect(port)) {
      state.SkipWithError("a workstation could not connect");
      return;
    }
  workstations.Start();
  ws::WaitUntil([] { return false; }, 500);  // the server objects take their workstations on
  QTemporaryDir folder;
  EventRecordCounter floorWorkstations;
  EventFloor floor(dvrs, folder.filePath(QStringLiteral("floor-journal")), floorWorkstations);
  floorWorkstations.Start();
  if (!floor.ready()) {
    state.SkipWithError("the floor could not start");
    return;
  }
  const std::int64_t events = std::int64_t(dvrs) * perDvr;
  double systemSeconds = 0;
  double floorSeconds = 0;
  std::int64_t lost = 0;
  for (auto _ : state) {
    const std::int64_t before = workstations.Records();
    QElapsedTimer clock;
    clock.start();
    system->dvrs().Report(perDvr);
    ws::WaitUntil([&] { return workstations.Records() - before >= events; }, 120000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    lost += events - (workstations.Records() - before);
    state.SetIterationTime(seconds);
    systemSeconds += seconds;
    floorSeconds += floor.Run(perDvr, floorWorkstations);
  }
  const double total = double(events) * double(state.iterations());
  state.counters["events_per_s"] = total / systemSeconds;
  state.counters["floor_events_per_s"] = total / floorSeconds;
  state.counters["vs_floor"] = floorSeconds / systemSeconds;
  state.counters["events_lost"] = double(lost);
  state.SetItemsProcessed(std::int64_t(total));
}
// The second burst is four times as long (about a second of the event loop's work
// each): the rate it keeps up is the sustained one, past the journal's first commits.
BENCHMARK(BM_HostEventsAgainstFloor)
    ->ArgNames({"dvrs", "reports"})
    ->Args({64, 250})
    ->Args({64, 1000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrand
