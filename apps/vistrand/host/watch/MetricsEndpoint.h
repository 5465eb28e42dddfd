#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include "host/HostConfiguration.h"

class QTcpSocket;

namespace vistrand::host {

// The Prometheus scrape endpoint: GET /metrics over plain HTTP/1.x, one
// request per connection. Everything else is refused with a short status: a
// request head over 8 KiB, one not complete within 5 s, more than 16
// connections at once, another method or path, and (when a token file is set)
// a missing or wrong bearer token.
class MetricsEndpoint : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxRequestBytes = 8 * 1024;
  static constexpr int kRequestDeadlineMs = 5000;
  static constexpr int kMaxConnections = 16;

  explicit MetricsEndpoint(MetricsSettings settings, QObject* parent = nullptr);

  // Reads the token file and listens; false (logged) when either fails.
  bool start();
  quint16 port() const { return server_.serverPort(); }

 private:
  void accept();
  void read(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const QByteArray& head);
  void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
             const QByteArray& contentType = "text/plain; charset=utf-8");
  bool authorised(const QByteArray& head) const;

  MetricsSettings settings_;
  QByteArray token_;
  int connections_ = 0;  // before server_: its sockets count down as they go, also when server_ goes
  QTcpServer server_;
};

}  // namespace vistrand::host
