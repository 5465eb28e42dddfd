#pragma once

#include <QString>
#include <cstdint>

namespace vistrand::host {

// The service's side of systemd's notify protocol (sd_notify): readiness,
// the status line, the watchdog and the start of stopping. Without
// NOTIFY_SOCKET (not started by systemd) every call does nothing.
class SystemdNotifier {
 public:
  SystemdNotifier();

  bool active() const { return active_; }
  void Ready();
  void Stopping();
  // Sends STATUS= when the text differs from the last one sent.
  void Status(const QString& text);
  // Sends WATCHDOG=1 when half the watchdog interval has passed since the last one.
  void Watchdog();

 private:
  void Send(const QByteArray& message);

  bool active_ = false;
  std::int64_t watchdogIntervalMs_ = 0;  // 0 when the unit sets no WatchdogSec=
  std::int64_t lastWatchdogMs_ = -1;
  QString lastStatus_;
  bool failureLogged_ = false;
};

}  // namespace vistrand::host
