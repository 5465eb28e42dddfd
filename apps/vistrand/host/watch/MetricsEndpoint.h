#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <optional>

#include "eventloop/SharedTimer.h"
#include "foundation/ListeningSocket.h"
#include "foundation/RepeatLimiter.h"
#include "host/HostConfiguration.h"

class QTcpSocket;

namespace vistrand::host {

// The Prometheus scrape endpoint: GET (or HEAD) /metrics over HTTP/1.x, one
// request per connection. It is built to hold against a hostile network:
// at most 16 connections at once and 4 from one address; a request head must
// be complete within 2 s and 8 KiB, or the slot is freed; with a token file
// the bearer token is checked before anything else of the request; every
// refusal is counted (vistrand_metrics_refusals_total), logged once a minute
// per kind with the number held back, and an address that keeps failing is
// slowed by the workstation port's failure tracker. The rendered text is kept
// for a second, so that a flood of scrapes costs the event loop one rendering
// a second.
class MetricsEndpoint : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxRequestBytes = 8 * 1024;
  static constexpr int kHeadDeadlineMs = 2000;
  // An answer the peer does not take within this time is dropped with its connection.
  static constexpr int kAnswerDeadlineMs = 10000;
  static constexpr int kMaxConnections = 16;
  static constexpr int kMaxConnectionsPerAddress = 4;
  static constexpr qint64 kRenderedTextMs = 1000;
  static constexpr int kHousekeepingMs = 250;

  explicit MetricsEndpoint(MetricsSettings settings, QObject* parent = nullptr);
  ~MetricsEndpoint() override;

  // Reads the token file and listens; false (logged) when either fails.
  bool start();
  quint16 port() const { return server_.Port(); }
  int connectionCount() const { return static_cast<int>(connections_.size()); }

  // Frees the slots of connections whose head is late and writes the refusal
  // summaries that are due; the housekeeping timer runs it.
  void closeLateConnections();

 private:
  struct Connection {
    QString address;
    qint64 acceptedMs = 0;
    bool answered = false;
  };

  void accept(int descriptor);
  void read(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const QByteArray& head);
  void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body, bool withBody = true,
             const QByteArray& contentType = "text/plain; charset=utf-8");
  bool authorised(const QByteArray& head) const;
  // The exposition text, rendered at most once per kRenderedTextMs.
  const QByteArray& renderedText();
  int connectionsFrom(const QString& address) const;
  // Counts the refusal and logs it (the first of its kind, then one summary a minute); a failure also
  // counts against the address, which is slowed after a few.
  void refuse(const QString& kind, const QString& why, const QString& address, bool failure);
  void forget(QTcpSocket* socket);

  MetricsSettings settings_;
  QByteArray token_;
  std::optional<QSslConfiguration> tls_;  // HTTPS
  QHash<QTcpSocket*, Connection> connections_;
  RepeatLimiter failures_ = RepeatLimiter::ForRefusals();
  RepeatLimiter refusals_;
  SharedTimer housekeeping_{kHousekeepingMs};
  QByteArray rendered_;
  qint64 renderedAtMs_ = 0;
  ListeningSocket server_{QStringLiteral("metrics endpoint")};
};

}  // namespace vistrand::host
