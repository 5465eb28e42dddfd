#include "takeover/TakeoverRun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>

#include "dvrsim/DvrSimulator.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/loginpool/TarsenUserPool.h"
#include "load/FreePorts.h"
#include "takeover/HostProcess.h"
#include "takeover/TakeoverWatch.h"

namespace vistrand::takeover {
namespace {

constexpr int kLookMs = 5;
constexpr int kStartTimeoutMs = 120000;
constexpr int kTakeoverTimeoutMs = 180000;
// The line a host's server object writes once when it stands by.
const QString kStandbyLine = QStringLiteral(") standby: ");

QString LoadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

QString Seconds(qint64 ms) {
  return ms < 0 ? QStringLiteral("-") : QString::number(double(ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

}  // namespace

TakeoverRun::TakeoverRun(TakeoverSite site, QString program, int rounds)
    : site_(std::move(site)), program_(std::move(program)), rounds_(rounds) {}

TakeoverRun::~TakeoverRun() = default;

bool TakeoverRun::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  QEventLoop loop;
  QTimer look;
  QElapsedTimer waited;
  waited.start();
  bool reached = false;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    const qint64 now = MonotonicMilliseconds();
    for (std::size_t i = 0; i < dvrs_.size(); ++i) {
      const int loggedIn = dvrs_[i]->loggedInCount();
      mostLoggedInSeen_ = std::max(mostLoggedInSeen_, loggedIn);
      if (watch_) watch_->Look(static_cast<int>(i), loggedIn, now);
    }
    reached = done();
    if (reached || waited.elapsed() >= timeoutMs) loop.quit();
  });
  look.start(kLookMs);
  loop.exec();
  return reached;
}

bool TakeoverRun::EveryDvrLoggedIn() const {
  return std::all_of(dvrs_.begin(), dvrs_.end(), [](const auto& dvr) { return dvr->loggedInCount() == 1; });
}

bool TakeoverRun::StartStandby(HostProcess& host) {
  const int before = host.MainLogLinesWith(kStandbyLine);
  if (!host.Start()) return false;
  return RunUntil([&] { return host.MainLogLinesWith(kStandbyLine) - before >= site_.dvrs; },
                  kStartTimeoutMs);
}

std::vector<bool> TakeoverRun::ServedBy(const HostProcess& host) const {
  // Each host's server objects are named "1-INDEX-PORT" in their holder names, with ports of their own.
  DatabaseConnection connection;
  if (!connection.Open(site_.connection)) Raise(QStringLiteral("cannot open ") + site_.connection);
  std::vector<bool> served;
  for (int i = 0; i < site_.dvrs; ++i) {
    const QString holders = LookAtTarsenUsers(connection, site_.keys[static_cast<std::size_t>(i)]).holders;
    served.push_back(
        holders.contains(QStringLiteral("/1-%1-%2@").arg(i).arg(site_.ListenPort(host.name(), i))));
  }
  return served;
}

qint64 TakeoverRun::Takeover(HostProcess& live, bool hard, qint64* closedMs) {
  TakeoverWatch watch(ServedBy(live), MonotonicMilliseconds());
  watch_ = &watch;
  const qint64 startMs = MonotonicMilliseconds();
  if (hard)
    live.KillHard();
  else
    live.Terminate();
  qint64 ended = -1;
  RunUntil(
      [&] {
        if (ended < 0 && !live.IsRunning()) ended = MonotonicMilliseconds() - startMs;
        return watch.Done() && ended >= 0;
      },
      kTakeoverTimeoutMs);
  watch_ = nullptr;
  if (closedMs) *closedMs = ended;
  return watch.TakeoverMs();
}

TakeoverFigures TakeoverRun::Run() {
  TakeoverFigures figures;
  figures.dvrs = site_.dvrs;
  figures.leaseSeconds = site_.leaseSeconds;
  figures.loadBefore = LoadAverage();
  const QStringList names{QStringLiteral("host-a"), QStringLiteral("host-b")};
  const bool ran = Trap(
      QStringLiteral("vistrand-takeover"),
      [&] {
        site_.dvrPort = load::FreeLoopbackPort();
        site_.dvrListenBasePort = load::FreePortRun(2 * site_.dvrs);
        site_.Create(names);
        for (int i = 0; i < site_.dvrs; ++i) {
          DvrSimulatorSettings settings;
          settings.logicalName = TakeoverSite::DvrLogicalName(i);
          settings.listenAddress = TakeoverSite::DvrAddress(i);
          settings.users = {{site_.userName, site_.password}};
          auto& dvr = dvrs_.emplace_back(std::make_unique<DvrSimulator>(settings));
          if (!dvr->listen(site_.dvrPort))
            Raise(QStringLiteral("a DVR cannot listen on ") + settings.listenAddress);
        }
        HostProcess hostA(names[0], program_, site_.HostFolder(names[0]));
        HostProcess hostB(names[1], program_, site_.HostFolder(names[1]));
        const qint64 startedMs = MonotonicMilliseconds();
        if (!hostA.Start() || !RunUntil([&] { return EveryDvrLoggedIn(); }, kStartTimeoutMs))
          Raise(QStringLiteral("host-a did not log in to every DVR"));
        figures.startMs = MonotonicMilliseconds() - startedMs;
        if (!StartStandby(hostB)) Raise(QStringLiteral("host-b did not stand by for every DVR"));
        HostProcess* live = &hostA;
        HostProcess* standby = &hostB;
        for (int round = 0; round < rounds_; ++round) {
          TakeoverFigures::Round& figure = figures.rounds.emplace_back();
          figure.killMs = Takeover(*live, true, nullptr);
          if (figure.killMs < 0) Raise(QStringLiteral("no takeover after kill -9 of ") + live->name());
          std::swap(live, standby);
          if (!StartStandby(*standby)) Raise(standby->name() + QStringLiteral(" did not stand by again"));
          figure.terminateMs = Takeover(*live, false, &figure.closedMs);
          if (figure.terminateMs < 0) Raise(QStringLiteral("no takeover after SIGTERM of ") + live->name());
          std::swap(live, standby);
          if (!StartStandby(*standby)) Raise(standby->name() + QStringLiteral(" did not stand by again"));
        }
        hostA.Terminate();
        hostB.Terminate();
        RunUntil([&] { return !hostA.IsRunning() && !hostB.IsRunning(); }, kStartTimeoutMs);
      },
      [&](CaughtFailure& failure) {
        figures.note = failure.description;
        failure.logged = true;
      });
  for (const auto& dvr : dvrs_) {
    figures.mostLoggedInPerLogin = std::max(figures.mostLoggedInPerLogin, dvr->mostLoggedInPerLogin());
    figures.emptyLogIns += dvr->emptyLogIns();
  }
  figures.mostLoggedInSeen = mostLoggedInSeen_;
  figures.loadAfter = LoadAverage();
  dvrs_.clear();
  if (ran && !site_.Drop())
    figures.note =
        QStringLiteral("the database ") + site_.databaseName + QStringLiteral(" could not be dropped");
  return figures;
}

QString TakeoverFiguresText(const TakeoverFigures& figures) {
  QString text = QStringLiteral("vistrand-takeover: %1 DVR(s), login_lease_seconds %2, %3 round(s)\n")
                     .arg(figures.dvrs)
                     .arg(figures.leaseSeconds > 0 ? QString::number(figures.leaseSeconds)
                                                   : QStringLiteral("(the default)"))
                     .arg(figures.rounds.size());
  text += QStringLiteral("floor: a fresh host alone logged in to every DVR in %1\n")
              .arg(Seconds(figures.startMs));
  text +=
      QStringLiteral("round  kill -9: served after  SIGTERM: served after  SIGTERM: old host ended after\n");
  for (std::size_t i = 0; i < figures.rounds.size(); ++i) {
    const auto& round = figures.rounds[i];
    text += QStringLiteral("%1  %2  %3  %4\n")
                .arg(i + 1, 5)
                .arg(Seconds(round.killMs), 20)
                .arg(Seconds(round.terminateMs), 20)
                .arg(Seconds(round.closedMs), 31);
  }
  text +=
      QStringLiteral(
          "most links logged in on one login: %1 (at every log-in), %2 (at every look); empty log-ins %3\n")
          .arg(figures.mostLoggedInPerLogin)
          .arg(figures.mostLoggedInSeen)
          .arg(figures.emptyLogIns);
  text += QStringLiteral("load average before %1, after %2\n").arg(figures.loadBefore, figures.loadAfter);
  if (!figures.note.isEmpty()) text += QStringLiteral("NOT COMPLETE: ") + figures.note + u'\n';
  return text;
}

}  // namespace vistrand::takeover
