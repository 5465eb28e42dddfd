/*
 * Races one connection attempt against a timer, and whichever ends first gives the verdict.
 * Success, error and time-out all meet in report(), where reported_ lets one finished() out for
 * each start().
 */
#include "host/TcpReachabilityProbe.h"

namespace vistrand::host {

TcpReachabilityProbe::TcpReachabilityProbe(QObject* parent) : QObject(parent) {
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, &TcpReachabilityProbe::onTimeout);
  connect(&socket_, &QTcpSocket::connected, this, [this] {
    // Reported before the abort, so that anything the socket signals while it is torn down finds
    // reported_ already set.
    report(true, QStringLiteral("reachable"));
    socket_.abort();
  });
  connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    switch (error) {
      case QAbstractSocket::ConnectionRefusedError:
        report(false, QStringLiteral("connection refused"));
        break;
      case QAbstractSocket::HostNotFoundError:
        report(false, QStringLiteral("host not found"));
        break;
      default:
        report(false, socket_.errorString());
    }
  });
}

void TcpReachabilityProbe::start(const QString& host, std::uint16_t port, int timeoutMs) {
  reported_ = false;
  timeoutMs_ = timeoutMs;
  // The timer runs before the connection is asked for, so the time spent on looking up the host
  // name counts too.
  timeout_.start(timeoutMs);
  socket_.connectToHost(host, port);
}

void TcpReachabilityProbe::onTimeout() {
  report(false, QStringLiteral("no answer within %1 ms").arg(timeoutMs_));
  socket_.abort();
}

void TcpReachabilityProbe::report(bool reachable, const QString& detail) {
  if (reported_) return;
  reported_ = true;
  timeout_.stop();
  emit finished(reachable, detail);
}

}  // namespace vistrand::host
