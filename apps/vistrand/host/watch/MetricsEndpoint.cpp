#include "host/watch/MetricsEndpoint.h"

#include <sodium.h>

#include <QTcpSocket>
#include <QTimer>

#include "components/socketserver/SecretFile.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "foundation/watch/PrometheusText.h"
#include "foundation/watch/SiteWatch.h"

namespace vistrand::host {
namespace {

const QString kHead = QStringLiteral("Vistrand host, MetricsEndpoint, ");
const QByteArray kHeadEnd = "\r\n\r\n";
const QByteArray kExpositionType = "text/plain; version=0.0.4; charset=utf-8";

// The value of one header field (name in lower case), or empty.
QByteArray HeaderValue(const QByteArray& head, const QByteArray& name) {
  for (const QByteArray& line : head.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == name) return line.mid(colon + 1).trimmed();
  }
  return {};
}

}  // namespace

MetricsEndpoint::MetricsEndpoint(MetricsSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
  server_.setMaxPendingConnections(kMaxConnections);
  connect(&server_, &QTcpServer::newConnection, this, &MetricsEndpoint::accept);
}

bool MetricsEndpoint::start() {
  return Trap(kHead + QStringLiteral("start"), false, [&] {
    if (!settings_.tokenFile.isEmpty()) token_ = ReadSecretFile(settings_.tokenFile);
    const QHostAddress address(settings_.listenAddress);
    if (!server_.listen(address, settings_.port))
      Raise(QStringLiteral("cannot listen on ") + settings_.listenAddress + u':' +
            QString::number(settings_.port) + QStringLiteral(": ") + server_.errorString());
    LogAlwaysEventFile(kHead + QStringLiteral("start() metrics on http://") + settings_.listenAddress + u':' +
                       QString::number(server_.serverPort()) + QStringLiteral("/metrics, bearer token ") +
                       (token_.isEmpty() ? QStringLiteral("not required") : QStringLiteral("required")));
    return true;
  });
}

void MetricsEndpoint::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    if (connections_ >= kMaxConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++connections_;
    socket->setReadBufferSize(kMaxRequestBytes + 1);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this] { --connections_; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    QTimer::singleShot(kRequestDeadlineMs, socket, [socket] { socket->abort(); });
  }
}

void MetricsEndpoint::read(QTcpSocket* socket) {
  if (socket->property("answered").toBool()) {
    socket->readAll();  // one request per connection; anything after it is dropped
    return;
  }
  const QByteArray pending = socket->peek(kMaxRequestBytes + 1);
  const qsizetype end = pending.indexOf(kHeadEnd);
  if (end >= 0) {
    socket->read(end + kHeadEnd.size());
    answer(socket, pending.left(end));
  } else if (pending.size() > kMaxRequestBytes) {
    reply(socket, "431 Request Header Fields Too Large", "request too large\n");
  }
}

bool MetricsEndpoint::authorised(const QByteArray& head) const {
  if (token_.isEmpty()) return true;
  const QByteArray expected = "Bearer " + token_;
  const QByteArray given = HeaderValue(head, "authorization");
  return given.size() == expected.size() &&
         sodium_memcmp(given.constData(), expected.constData(), static_cast<std::size_t>(given.size())) == 0;
}

void MetricsEndpoint::answer(QTcpSocket* socket, const QByteArray& head) {
  const qsizetype lineEnd = head.indexOf("\r\n");
  const QList<QByteArray> requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
    reply(socket, "400 Bad Request", "bad request\n");
  } else if (requestLine[0] != "GET") {
    reply(socket, "405 Method Not Allowed", "only GET\n");
  } else if (requestLine[1] != "/metrics" && !requestLine[1].startsWith("/metrics?")) {
    reply(socket, "404 Not Found", "only /metrics\n");
  } else if (!authorised(head)) {
    reply(socket, "401 Unauthorized", "bearer token required\n");
  } else {
    reply(socket, "200 OK", PrometheusText(Watch()), kExpositionType);
  }
}

void MetricsEndpoint::reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                            const QByteArray& contentType) {
  socket->setProperty("answered", true);
  QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
                        "\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n";
  if (status.startsWith("401")) response += "WWW-Authenticate: Bearer\r\n";
  response += "\r\n" + body;
  socket->write(response);
  socket->disconnectFromHost();
}

}  // namespace vistrand::host
