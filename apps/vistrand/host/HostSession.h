#pragma once

#include <QFile>
#include <QObject>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "host/BuiltInHost.h"
#include "host/HostConfiguration.h"
#include "host/HostEventLog.h"
#include "host/ShutdownSignals.h"
#include "host/SiteReload.h"
#include "host/watch/SiteWatchService.h"

namespace vistrand::host {

struct RunOptions {
  bool eventsOnStdout = false;  // every host call also as a JSON line on standard output
  int forSeconds = 0;           // close by itself after this long; 0 runs until a signal
};

// One run of the built-in host: the host event log, the server objects, and
// the way out — SIGTERM or SIGINT (or --for) closes every DVR through the
// closing handshake; a second signal gives up waiting. SIGHUP reloads the
// configuration (SiteReload).
class HostSession : public QObject {
  Q_OBJECT
 public:
  HostSession(HostConfiguration configuration, RunOptions options, QTextStream& out, QTextStream& err,
              QObject* parent = nullptr);
  ~HostSession() override;

  // Starts every server object; false when none initialised.
  bool start();
  // Runs the event loop until the host has closed; the exit status.
  int exec();
  // Starts closing, as a signal does.
  void close(const QString& why);

  BuiltInHost& host() { return *host_; }
  HostEventLog& eventLog() { return *log_; }
  SiteWatchService& watchService() { return watch_; }
  SiteReload& siteReload() { return *reload_; }

 signals:
  void closing();

 private:
  void onSignal(int signalNumber);
  void onClosed(bool complete);

  HostConfiguration configuration_;
  RunOptions options_;
  QTextStream& out_;
  QTextStream& err_;
  QFile jsonOut_;
  std::shared_ptr<HostEventLog> log_;
  std::unique_ptr<BuiltInHost> host_;
  std::unique_ptr<SiteReload> reload_;
  ShutdownSignals signals_;
  SiteWatchService watch_;
  QTimer forTimer_;
  int started_ = 0;
  int exitCode_ = 0;
  bool closing_ = false;
};

}  // namespace vistrand::host
