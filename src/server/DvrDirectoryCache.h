#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "foundation/Backoff.h"
#include "server/DvrDirectory.h"

namespace vistrand {

class DatabaseConnection;

// A server object's copy of its DVR's names (DvrDirectory), so that an alert
// never waits on the host database and an outage of the database leaves the
// right names in it. Read at Initialize and again in the background on the
// process's look-up worker (Database().lookups): every few minutes, when the
// DVR connects again, and, after a failed read, with a backoff until a read
// succeeds. The answers arrive on the event loop.
class DvrDirectoryCache {
 public:
  enum class Known { Nothing, NotInDatabase, Names };
  static constexpr std::chrono::minutes kRefreshPeriod{5};

  DvrDirectoryCache();
  ~DvrDirectoryCache();
  DvrDirectoryCache(const DvrDirectoryCache&) = delete;
  DvrDirectoryCache& operator=(const DvrDirectoryCache&) = delete;

  // Reads the names of the DVR at ip on the look-up worker (now on connection,
  // the event loop's, whose calls give up quickly, when there is none), then
  // keeps them fresh; serverId names the server object in the log.
  void Start(const QString& serverId, const QString& ip, DatabaseConnection* connection);
  void Stop();
  // Reads the names again in the background.
  void Refresh();
  // The timers' handler, callable directly.
  void TimerRefresh() { Refresh(); }

  Known What() const;
  // The names; null unless What() is Names.
  const DvrDirectory* Names() const;
  bool IsRefreshing() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vistrand
