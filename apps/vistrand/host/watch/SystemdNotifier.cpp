/*
 * Reports the service's state to systemd, with every message passing through Send(). Status() and
 * Watchdog() may be called on each tick, since they drop repeated texts and signals that come too
 * early.
 */
#include "host/watch/SystemdNotifier.h"

#include <systemd/sd-daemon.h>

#include "foundation/Clock.h"
#include "foundation/Log.h"

namespace vistrand::host {

SystemdNotifier::SystemdNotifier() : active_(!qEnvironmentVariableIsEmpty("NOTIFY_SOCKET")) {
  std::uint64_t usec = 0;
  // systemd gives the interval in microseconds: 30,000,000 becomes 30000 ms.
  if (active_ && sd_watchdog_enabled(0, &usec) > 0)
    watchdogIntervalMs_ = static_cast<std::int64_t>(usec / 1000);
}

void SystemdNotifier::Send(const QByteArray& message) {
  if (!active_) return;
  const int sent = sd_notify(0, message.constData());
  if (sent >= 0 || failureLogged_) return;
  failureLogged_ = true;  // said once: the watchdog would repeat it every few seconds
  LogAlwaysEventFile(QStringLiteral("Vistrand host, SystemdNotifier ??? ERROR, sd_notify failed, error=") +
                     QString::number(-sent) + QStringLiteral(", message=") +
                     QString::fromUtf8(message.left(message.indexOf('='))));
}

void SystemdNotifier::Ready() { Send("READY=1"); }

void SystemdNotifier::Stopping() { Send("STOPPING=1"); }

void SystemdNotifier::Status(const QString& text) {
  if (!active_ || text == lastStatus_) return;
  lastStatus_ = text;
  Send("STATUS=" + text.toUtf8());
}

void SystemdNotifier::Watchdog() {
  if (!active_ || watchdogIntervalMs_ <= 0) return;
  const std::int64_t now = MonotonicMilliseconds();
  // With an interval of 30000 ms and a last signal at 1000, a call at 15999 is skipped and one at
  // 16000 sends. The initial -1 lets the first call through.
  if (lastWatchdogMs_ >= 0 && now - lastWatchdogMs_ < watchdogIntervalMs_ / 2) return;
  lastWatchdogMs_ = now;
  Send("WATCHDOG=1");
}

}  // namespace vistrand::host
