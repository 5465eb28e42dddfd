#pragma once

#include <QObject>
#include <QTextStream>
#include <memory>

#include "host/HostConfiguration.h"
#include "host/watch/EventLoopProbe.h"
#include "host/watch/SystemdNotifier.h"

namespace vistrand {
class DvrTable;
class SiteWatch;
}  // namespace vistrand

namespace vistrand::host {

class MetricsEndpoint;
class OutboxControlServer;
class SiteStatusServer;

// What `vistrand run` offers to watch it: the status socket, the metrics
// endpoint (when configured), and systemd's readiness, status line and
// watchdog, fed by the event-loop probe.
class SiteWatchService : public QObject {
  Q_OBJECT
 public:
  SiteWatchService(const HostConfiguration& configuration, QTextStream& err, QObject* parent = nullptr);
  ~SiteWatchService() override;

  // Opens the status socket and the metrics endpoint and starts the probe.
  // A part that cannot start is logged and told on err; the service runs on.
  void start();
  // Every server object has finished Initialize.
  void ready();
  // The closing handshake begins.
  void stopping();
  // The probe's tick: the status line and the watchdog.
  void onTick();

  MetricsEndpoint* metrics() const { return metrics_.get(); }

 private:
  MetricsSettings metricsSettings_;
  QTextStream& err_;
  EventLoopProbe probe_;
  SystemdNotifier systemd_;
  std::unique_ptr<SiteStatusServer> status_;
  std::unique_ptr<MetricsEndpoint> metrics_;
  std::unique_ptr<OutboxControlServer> outbox_;
};

// systemd's status line: "N of M DVRs logged in, K rows waiting".
QString SystemdStatusText(const DvrTable& dvrs, const SiteWatch& watch);

}  // namespace vistrand::host
