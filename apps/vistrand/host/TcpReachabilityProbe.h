#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>

namespace vistrand::host {

// Tries one TCP connection without blocking the event loop and reports once,
// within the time-out: reachable, or why not.
class TcpReachabilityProbe : public QObject {
  Q_OBJECT
 public:
  explicit TcpReachabilityProbe(QObject* parent = nullptr);

  void start(const QString& host, std::uint16_t port, int timeoutMs);
  // The time-out's handler, public so that tests need not wait for it.
  void onTimeout();

 signals:
  void finished(bool reachable, const QString& detail);

 private:
  void report(bool reachable, const QString& detail);

  QTcpSocket socket_;
  QTimer timeout_;
  int timeoutMs_ = 0;
  bool reported_ = false;
};

}  // namespace vistrand::host
