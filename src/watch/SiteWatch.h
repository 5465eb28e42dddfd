#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "foundation/metrics/WatchCounter.h"
#include "foundation/metrics/WatchHistogram.h"
#include "watch/DatabaseServerWatch.h"

namespace vistrand {

// The host database as the watch last saw it.
struct HostDatabaseWatch {
  QString state = QStringLiteral("not open");  // "not open", "connected", "failing"
  QDateTime since;                             // local time of the last change
  QString lastFailure;                         // the last failure's text (never a password)
};

// The site's figures that `vistrand status`, the metrics endpoint and
// systemd's status line show, in one process-wide place (each DVR's link is
// in the DVR table, in the layer where the DVRs live). The code that sees a change feeds it with
// one call; readers take copies. Counters, gauges and histograms are
// lock-free; the host event counts and texts take a short lock, so any thread
// (the event loop, the outbox writer) may update anything.
class SiteWatch {
 public:
  SiteWatch() = default;
  SiteWatch(const SiteWatch&) = delete;
  SiteWatch& operator=(const SiteWatch&) = delete;

  // --- Host events sent, by event number.
  void HostEventSent(std::int32_t eventNumber);
  std::map<std::int32_t, std::int64_t> HostEvents() const;

  // --- Alarm rows and the outbox.
  WatchCounter alarmRowsJournaled;     // written to the journal (durable)
  WatchCounter alarmRowsDelivered;     // landed in the host database
  WatchCounter alarmRowsDeadLettered;  // set aside after their attempts ran out
  WatchGauge outboxDepth;              // rows journaled and not yet delivered
  WatchGauge deadLetters;              // rows set aside now
  // When the oldest undelivered row was journaled; an invalid time when none waits.
  void SetOutboxOldest(const QDateTime& journaledAt);
  QDateTime OutboxOldest() const;
  WatchGauge alarmRowsNotDurable;  // held in memory while the journal cannot take them
  WatchCounter alarmRowsLost;      // given up: past the bound of rows held in memory, or at stop
  // The journal as the outbox last found it: "not open", "writable", "holding rows in memory", "full".
  void SetJournalState(const QString& state);
  QString JournalState() const;

  // --- Workstations.
  WatchCounter authenticationFailures;  // workstation logins refused
  WatchCounter recordsRefused;          // workstation or DVR records refused as malformed

  // --- The metrics endpoint.
  WatchCounter metricsRefusals;  // connections and requests refused (limits, deadline, token)

  // --- The event loop and the host database.
  // How late the 100 ms probe timer fired.
  WatchHistogram eventLoopLag{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
  // How long one stored-procedure call on the host database took.
  WatchHistogram databaseCallDuration{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5};
  // A call succeeded (failure empty) or failed with failure.
  void HostDatabaseCall(bool ok, const QString& failure = {});
  HostDatabaseWatch HostDatabase() const;
  // The server the connections reach (a promoted standby after a failover).
  DatabaseServerWatch databaseServer;

 private:
  void SetHostDatabase(const QString& state, const QString& failure);

  mutable std::mutex mutex_;
  std::map<std::int32_t, std::int64_t> hostEvents_;
  HostDatabaseWatch database_;
  QString journalState_ = QStringLiteral("not open");
  std::atomic<std::int64_t> outboxOldestMs_{0};  // ms since the epoch; 0 when nothing waits
};

// Texts from outside (DVR messages, names, holders) are held bounded and
// without control characters, wherever the watch later shows them.
QString WatchText(const QString& text, qsizetype limit = 160);

// The process's one watch.
SiteWatch& Watch();

}  // namespace vistrand
