#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <mutex>
#include <vector>

#include "dvr/DvrWatch.h"

namespace vistrand {

// Where each of this host's DVRs stands, as `vistrand status`, the metrics
// endpoint and systemd's status line show it. The server objects and their
// display windows feed it with one call per change; readers take copies.
// Updates take a short lock, so any thread may make them.
class DvrTable {
 public:
  DvrTable() = default;
  DvrTable(const DvrTable&) = delete;
  DvrTable& operator=(const DvrTable&) = delete;

  // By the server object's ID. A DVR appears with DvrStarted; calls for an ID
  // it does not know are ignored (a window without a server object).
  void DvrStarted(const QString& id, const QString& name, const QString& address);
  // A change of the link's state. failure matters for Retrying and NotStarted, nextAttempt for Retrying.
  // Connecting after Retrying is a reconnect: a connection attempt after a failure or a lost link.
  void DvrStateChanged(const QString& id, DvrLinkState state, const QString& failure = {},
                       const QDateTime& nextAttempt = {});
  void DvrLogin(const QString& id, const QString& user, const QString& holder);
  // A text (answer or event report) came from the DVR.
  void DvrTextArrived(const QString& id);
  void DvrEventReported(const QString& id, const QString& type);
  void DvrWorkstations(const QString& id, int connected);
  // The DVR has left the site (a reload removed it): it is no longer shown.
  void DvrRemoved(const QString& id);
  std::vector<DvrWatch> Dvrs() const;
  struct LoggedInCount {
    int loggedIn = 0;
    int standby = 0;  // served by another live host
    int dvrs = 0;
  };
  // Without copying the table: for the status line that every probe tick refreshes.
  LoggedInCount CountLoggedIn() const;

 private:
  DvrWatch* Find(const QString& id);  // under mutex_
  // Kept as states change (under mutex_), so that the count a second reads no DVR.
  void CountState(DvrLinkState state, int change);
  static void CountReconnect(DvrWatch& dvr, const QDate& today);

  mutable std::mutex mutex_;
  std::vector<DvrWatch> dvrs_;        // in start order
  QHash<QString, std::size_t> byId_;  // each DVR's place in dvrs_: a text's update finds it at once
  int loggedIn_ = 0;                  // DVRs whose state is LoggedIn
  int standby_ = 0;                   // and Standby
};

// The process's one DVR table.
DvrTable& WatchedDvrs();

}  // namespace vistrand
