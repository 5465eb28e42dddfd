/*
 * Runs the host from start to exit status. The constructor wires up the log, the host, the reload
 * and the signals; start() then brings up the server objects, and exec() waits in the event loop.
 * Signals, the run-time limit and a failed start lead into close(), which asks the host to close,
 * and onClosed() ends the loop with the exit code. The closing_ flag decides what a later signal
 * does.
 */
#include "host/HostSession.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace vistrand::host {
namespace {
// Added to the configured time-out so that the ordinary closing can report first: 10 seconds there
// arm the backstop at 11.
constexpr int kBackstopMarginSeconds = 1;
}

HostSession::HostSession(HostConfiguration configuration, RunOptions options, QTextStream& out,
                         QTextStream& err, QObject* parent)
    : QObject(parent),
      configuration_(std::move(configuration)),
      options_(options),
      out_(out),
      err_(err),
      watch_(configuration_, err) {
  QIODevice* json = nullptr;
  // If standard output cannot be opened, json stays null and the log writes to its file alone.
  if (options_.eventsOnStdout && jsonOut_.open(stdout, QIODevice::WriteOnly)) json = &jsonOut_;
  log_ = std::make_shared<HostEventLog>(DefaultHostEventLogPath(), json, configuration_.eventLog);
  BuiltInHost::RegisterComponents(configuration_);
  host_ = std::make_unique<BuiltInHost>(configuration_, log_);
  connect(host_.get(), &BuiltInHost::closed, this, &HostSession::onClosed);
  // Works on the host and log by reference. It is declared after both in the class, so it is
  // destroyed before them.
  reload_ = std::make_unique<SiteReload>(configuration_, *host_, *log_, out, err);
  connect(&signals_, &ShutdownSignals::received, this, &HostSession::onSignal);
  forTimer_.setSingleShot(true);
  connect(&forTimer_, &QTimer::timeout, this,
          [this] { close(QStringLiteral("after %1 s").arg(options_.forSeconds)); });
}

HostSession::~HostSession() = default;

bool HostSession::start() {
  watch_.start();
  started_ = host_->start();
  watch_.ready();
  for (const QString& failure : host_->startFailures()) err_ << "vistrand: " << failure << Qt::endl;
  out_ << "vistrand: " << started_ << " of " << configuration_.dvrs.size() << " DVR(s) started; events in "
       << log_->path() << Qt::endl;
  if (options_.forSeconds > 0) forTimer_.start(options_.forSeconds * 1000);
  return started_ > 0;
}

// Call start() first: with no DVR started this closes at once, and the status is 1 even if that
// closing completes.
int HostSession::exec() {
  if (started_ == 0) {
    exitCode_ = 1;
    close(QStringLiteral("no DVR started"));
  }
  // The host may have finished closing before the loop runs. QCoreApplication::exit() has no
  // effect before exec(), so entering the loop now could wait for an end that has already passed.
  if (closing_ && host_->openDvrs().isEmpty()) return exitCode_;
  QCoreApplication::exec();
  return exitCode_;
}

void HostSession::close(const QString& why) {
  // Later calls do nothing, so the first reason is the one printed and the backstop is armed once.
  if (closing_) return;
  closing_ = true;
  watch_.stopping();
  // The closing's own time-out comes from the event loop; the backstop holds even if that is stuck.
  signals_.armBackstop(configuration_.closeTimeoutSeconds + kBackstopMarginSeconds);
  out_ << "vistrand: closing every DVR (" << why << ")" << Qt::endl;
  emit closing();
  host_->close();
}

void HostSession::onSignal(int signalNumber) {
  if (signalNumber == SIGHUP) {
    if (closing_)
      err_ << "vistrand: SIGHUP while closing: no reload" << Qt::endl;
    else
      reload_->reload();
    return;
  }
  const QString name = signalNumber == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
  if (!closing_) {
    close(name);
    return;
  }
  // A repeated SIGTERM or SIGINT, or one that arrives while the run-time limit is already closing
  // the host, ends the loop without waiting for the DVRs still open.
  err_ << "vistrand: " << name << " again, not waiting for " << host_->openDvrsText() << Qt::endl;
  exitCode_ = 1;
  QCoreApplication::exit(exitCode_);
}

void HostSession::onClosed(bool complete) {
  if (complete) {
    out_ << "vistrand: every DVR closed" << Qt::endl;
  } else {
    err_ << "vistrand: not closed within " << configuration_.closeTimeoutSeconds
         << " s: " << host_->openDvrsText() << Qt::endl;
    exitCode_ = 1;
  }
  QCoreApplication::exit(exitCode_);
}

}  // namespace vistrand::host
