/*
 * Starts and owns what lets the running service be observed, and keeps systemd informed. start()
 * opens the two local sockets and, when configured, the metrics endpoint, then starts the probe,
 * whose ticks call onTick(). A part that cannot listen costs a warning on err_, not the start.
 */
#include "host/watch/SiteWatchService.h"

#include "dvr/DvrTable.h"
#include "host/watch/MetricsEndpoint.h"
#include "host/watch/OutboxControlServer.h"
#include "host/watch/SiteStatusServer.h"
#include "watch/SiteWatch.h"

namespace vistrand::host {

// With 7 of 10 DVRs logged in, 2 on standby and 35 rows, this gives "7 of 10 DVRs logged in, 2
// standby, 35 rows waiting".
QString SystemdStatusText(const DvrTable& dvrs, const SiteWatch& watch) {
  const DvrTable::LoggedInCount count = dvrs.CountLoggedIn();
  // A standby is named only where there is one: a host that serves all its DVRs reads as before.
  const QString standby = count.standby > 0 ? QStringLiteral(", %1 standby").arg(count.standby) : QString();
  return QStringLiteral("%1 of %2 DVRs logged in%3, %4 rows waiting")
      .arg(count.loggedIn)
      .arg(count.dvrs)
      .arg(standby)
      .arg(watch.outboxDepth.Value());
}

SiteWatchService::SiteWatchService(const HostConfiguration& configuration, QTextStream& err, QObject* parent)
    : QObject(parent), metricsSettings_(configuration.metrics), err_(err) {
  connect(&probe_, &EventLoopProbe::ticked, this, &SiteWatchService::onTick);
}

// Defaulted here because the unique_ptr members need the complete server types, which the header
// only declares.
SiteWatchService::~SiteWatchService() = default;

void SiteWatchService::start() {
  status_ = std::make_unique<SiteStatusServer>();
  if (!status_->listen())
    err_ << "vistrand: warning: no status socket at " << status_->path() << ", see DebugUnitdesk.log"
         << Qt::endl;
  outbox_ = std::make_unique<OutboxControlServer>();
  if (!outbox_->listen())
    err_ << "vistrand: warning: no outbox socket at " << outbox_->path()
         << " (vistrand db outbox cannot reach the service), see DebugUnitdesk.log" << Qt::endl;
  if (metricsSettings_.enabled()) {
    metrics_ = std::make_unique<MetricsEndpoint>(metricsSettings_);
    if (!metrics_->start()) {
      err_ << "vistrand: warning: no metrics endpoint on " << metricsSettings_.listenAddress << ':'
           << metricsSettings_.port << ", see DebugUnitdesk.log" << Qt::endl;
      // Dropped so that metrics() returns null when no endpoint listens.
      metrics_.reset();
    }
  }
  probe_.start();
}

void SiteWatchService::ready() {
  systemd_.Status(SystemdStatusText(WatchedDvrs(), Watch()));
  systemd_.Ready();
  systemd_.Watchdog();
}

void SiteWatchService::stopping() { systemd_.Stopping(); }

void SiteWatchService::onTick() {
  systemd_.Status(SystemdStatusText(WatchedDvrs(), Watch()));
  systemd_.Watchdog();
}

}  // namespace vistrand::host
