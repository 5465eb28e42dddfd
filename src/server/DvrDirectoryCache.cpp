#include "server/DvrDirectoryCache.h"

#include "foundation/FailureTrap.h"
#include "foundation/Trace.h"
#include "hostdb/DatabaseConnection.h"
#include "hostdb/DatabaseState.h"
#include "hostdb/DatabaseWorker.h"
#include "server/ServerProcessState.h"

namespace vistrand {

// Shared with the answers on their way back from the worker, which find it gone
// when the server object has gone meanwhile.
struct DvrDirectoryCache::State {
  QString serverId;
  QString ip;
  Known known = Known::Nothing;
  DvrDirectory names;
  QTimer period;
  QTimer retry;
  Backoff backoff;
  bool refreshing = false;
  bool again = false;  // asked for while a read was under way: read once more after it
  bool failing = false;

  QString Head() const { return TraceHead(u"Vistrand", u"DvrDirectory", serverId); }

  // A database without the camera list is the same for every DVR: said once for the process.
  void SayCameraListMissing() const {
    bool& said = ServerProcess().cameraListMissingSaid;
    if (names.noCameraList.isEmpty() || said) return;
    said = true;
    LogAlwaysEventFile(Head() +
                       QStringLiteral("the host database gives no list of a DVR's cameras "
                                      "(usp_DVR_Cameras_Select 1: ") +
                       names.noCameraList +
                       QStringLiteral("), each camera's name is read by itself (usp_DVR_Cameras_Select 2)"));
  }

  // A read's result, on the event loop: names, no such DVR, or why it failed.
  void Apply(const std::optional<DvrDirectory>& read, const std::optional<QString>& failure) {
    refreshing = false;
    if (failure) {
      if (!failing)
        LogAlwaysEventFile(Head() +
                           QStringLiteral("??? ERROR, the DVR's names cannot be read from the host "
                                          "database, alerts keep the names read before: ") +
                           *failure);
      failing = true;
    } else {
      if (failing)
        LogAlwaysEventFile(Head() + QStringLiteral("the DVR's names are read from the host database again"));
      failing = false;
      backoff.reset();
      known = read ? Known::Names : Known::NotInDatabase;
      if (read) {
        names = *read;
        SayCameraListMissing();
      }
    }
    if (again) {
      again = false;
      retry.start(0);  // asked for since this read began: the newer read decides
    } else if (failing) {
      retry.start(backoff.nextDelayMs());
    } else {
      retry.stop();
    }
  }
};

namespace {

std::optional<QString> Describe(const Failure& failure) {
  return QString::number(failure.number()) + QStringLiteral(", ") + failure.description();
}

}  // namespace

DvrDirectoryCache::DvrDirectoryCache() : state_(std::make_shared<State>()) {
  state_->period.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshPeriod));
  state_->retry.setSingleShot(true);
  QObject::connect(&state_->period, &QTimer::timeout, [this] { TimerRefresh(); });
  QObject::connect(&state_->retry, &QTimer::timeout, [this] { TimerRefresh(); });
}

DvrDirectoryCache::~DvrDirectoryCache() = default;

void DvrDirectoryCache::Start(const QString& serverId, const QString& ip, DatabaseConnection* connection) {
  state_->serverId = serverId;
  state_->ip = ip;
  state_->period.start();
  // On the look-up worker, like every later read: a start of thousands does not wait on a read each. The
  // names are there before the DVR's log-in, whose take that worker answers after it.
  if (Database().lookups) {
    Refresh();
    return;
  }
  std::optional<DvrDirectory> read;
  std::optional<QString> failure;
  try {
    if (!connection) Raise(QStringLiteral("Operation is not allowed when the object is closed."));
    read = ReadDvrDirectory(*connection, ip);
  } catch (const Failure& caught) {
    failure = Describe(caught);
  }
  state_->Apply(read, failure);
}

void DvrDirectoryCache::Stop() {
  state_->period.stop();
  state_->retry.stop();
}

void DvrDirectoryCache::Refresh() {
  const std::shared_ptr<DatabaseWorker> worker = Database().lookups;
  if (!worker || state_->ip.isEmpty()) return;
  if (state_->refreshing) {
    state_->again = true;
    return;
  }
  state_->refreshing = true;
  using Read = std::pair<std::optional<DvrDirectory>, std::optional<QString>>;
  worker->Ask(
      std::weak_ptr<State>(state_),
      [ip = state_->ip](DatabaseConnection& connection) {
        Read read;
        try {
          read.first = ReadDvrDirectory(connection, ip);
        } catch (const Failure& caught) {
          read.second = Describe(caught);
        }
        return read;
      },
      [](State& state, const Read& read) { state.Apply(read.first, read.second); });
}

DvrDirectoryCache::Known DvrDirectoryCache::What() const { return state_->known; }

const DvrDirectory* DvrDirectoryCache::Names() const {
  return state_->known == Known::Names ? &state_->names : nullptr;
}

bool DvrDirectoryCache::IsRefreshing() const {
  return state_->refreshing || (state_->retry.isActive() && state_->retry.interval() == 0);
}

}  // namespace vistrand
