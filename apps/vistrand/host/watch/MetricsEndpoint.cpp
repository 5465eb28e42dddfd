/*
 * Serves the host's metrics as Prometheus text over HTTP or HTTPS, one request per connection.
 * accept() applies the limits and enters the socket in connections_, read() waits for a whole
 * request head, answer() checks it, and reply() writes and closes. The housekeeping timer drops
 * peers that send or read too slowly. Refused connections, late or oversized heads and wrong
 * tokens go through refuse(), which counts them, limits the log lines and notes the failures that
 * make accept() hold off an address for a while.
 */
#include "host/watch/MetricsEndpoint.h"

#include <sodium.h>
#include <unistd.h>

#include <QSslSocket>
#include <QTcpSocket>

#include "components/socketserver/SecretFile.h"
#include "components/socketserver/TlsConfiguration.h"
#include "dvr/DvrStatus.h"
#include "dvr/DvrTable.h"
#include "foundation/Clock.h"
#include "foundation/FailureTrap.h"
#include "foundation/Log.h"
#include "host/MetricsToken.h"
#include "watch/SiteWatch.h"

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
  connect(&server_, &ListeningSocket::accepted, this, &MetricsEndpoint::accept);
  housekeeping_.callOnTimeout([this] { closeLateConnections(); });
}

MetricsEndpoint::~MetricsEndpoint() {
  // The sockets are this object's children; they go with it, without calling back here.
  for (auto it = connections_.keyBegin(); it != connections_.keyEnd(); ++it) (*it)->disconnect(this);
  if (!token_.isEmpty()) token_.fill('\0');
}

bool MetricsEndpoint::start() {
  return Trap(kHead + QStringLiteral("start"), false, [&] {
    // Token and certificate are read before the port opens, so no request can be accepted while it
    // is still undecided whether it needs a token or TLS.
    if (!settings_.tokenFile.isEmpty()) token_ = ReadMetricsToken(settings_.tokenFile);
    if (!settings_.tlsCertificateFile.isEmpty())
      tls_ = ServerTlsConfiguration({settings_.tlsCertificateFile, settings_.tlsKeyFile, {}});
    if (!server_.ListenTcp(settings_.listenAddress, settings_.port))
      Raise(QStringLiteral("cannot listen on ") + settings_.listenAddress + u':' +
            QString::number(settings_.port) + QStringLiteral(": ") + server_.ErrorString());
    housekeeping_.start();
    LogAlwaysEventFile(kHead + QStringLiteral("start() metrics on ") +
                       (tls_ ? QStringLiteral("https://") : QStringLiteral("http://")) +
                       settings_.listenAddress + u':' + QString::number(server_.Port()) +
                       QStringLiteral("/metrics, bearer token ") +
                       (token_.isEmpty() ? QStringLiteral("not required") : QStringLiteral("required")));
    return true;
  });
}

int MetricsEndpoint::connectionsFrom(const QString& address) const {
  return static_cast<int>(std::count_if(connections_.cbegin(), connections_.cend(),
                                        [&](const Connection& c) { return c.address == address; }));
}

void MetricsEndpoint::accept(int descriptor) {
  QTcpSocket* socket = tls_ ? new QSslSocket(this) : new QTcpSocket(this);
  // On success the socket owns the descriptor; after a failure it is still this method's to close.
  if (!socket->setSocketDescriptor(descriptor)) {
    ::close(descriptor);
    delete socket;
    return;
  }
  if (tls_) {
    // The head's deadline runs from here: a handshake that never ends frees its slot like a late head.
    auto* secure = static_cast<QSslSocket*>(socket);
    secure->setSslConfiguration(*tls_);
    // Connected before the handshake starts. A socket refused below was never put in connections_,
    // so its errors are ignored; an error once the link is encrypted only drops the connection and
    // isn't counted as a failure.
    connect(secure, &QAbstractSocket::errorOccurred, this, [this, secure] {
      if (!connections_.contains(secure)) return;
      const QString from = connections_.value(secure).address;
      if (!secure->isEncrypted())
        refuse(QStringLiteral("TLS handshakes failed from ") + from,
               QStringLiteral("TLS handshake with %1:%2 failed, %3")
                   .arg(from)
                   .arg(secure->peerPort())
                   .arg(secure->errorString()),
               from, true);
      forget(secure);
    });
    secure->startServerEncryption();
  }
  const QString address = socket->peerAddress().toString();
  const QString peer = address + u':' + QString::number(socket->peerPort());
  const qint64 now = MonotonicMilliseconds();
  QString kind, why;
  // The checks run from the whole endpoint down to the single address, and the first that applies
  // gives the reason. kind leaves out the port, so that repeats from one address share a key in
  // refusals_, while why names it.
  if (connections_.size() >= kMaxConnections) {
    kind = QStringLiteral("connection limit");
    why = QStringLiteral("%1 connections are open, refused %2").arg(kMaxConnections).arg(peer);
  } else if (connectionsFrom(address) >= kMaxConnectionsPerAddress) {
    kind = QStringLiteral("connection limit of ") + address;
    why = QStringLiteral("%1 connections from %2 are open, refused %3")
              .arg(kMaxConnectionsPerAddress)
              .arg(address, peer);
  } else if (const qint64 wait = failures_.WaitBeforeNextTry(address, now); wait > 0) {
    kind = QStringLiteral("failures of ") + address;
    why = QStringLiteral("%1 failed requests from %2, refused %3 for another %4 ms")
              .arg(failures_.RefusalsOf(address))
              .arg(address, peer)
              .arg(wait);
  }
  if (!kind.isEmpty()) {
    // Passed as no failure, so a peer turned away here doesn't lengthen its own wait by trying
    // again.
    refuse(kind, why, address, false);
    socket->abort();
    socket->deleteLater();
    return;
  }
  connections_.insert(socket, Connection{address, now, false});
  // One byte more than the limit, or read() could never see that a head is too long.
  socket->setReadBufferSize(kMaxRequestBytes + 1);
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // Frees the slot on the normal way out; the pointer serves only as a key, as the object is
  // already being destroyed.
  connect(socket, &QObject::destroyed, this, [this, socket] { connections_.remove(socket); });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
}

void MetricsEndpoint::forget(QTcpSocket* socket) {
  connections_.remove(socket);
  // Cut off before abort(), whose signals would otherwise come back into this object's handlers.
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void MetricsEndpoint::closeLateConnections() {
  const qint64 now = MonotonicMilliseconds();
  // Sockets are collected first because forget() removes them from connections_, which would upset
  // the loop's iterator. Both deadlines count from acceptedMs.
  QList<QTcpSocket*> late, unread;
  for (auto it = connections_.cbegin(); it != connections_.cend(); ++it) {
    if (!it->answered && now - it->acceptedMs >= kHeadDeadlineMs) late << it.key();
    if (it->answered && now - it->acceptedMs >= kAnswerDeadlineMs) unread << it.key();
  }
  for (QTcpSocket* socket : unread) forget(socket);
  for (QTcpSocket* socket : late) {
    const QString address = connections_.value(socket).address;
    refuse(QStringLiteral("late requests from ") + address,
           QStringLiteral("no request head from %1:%2 within %3 ms, connection closed")
               .arg(address)
               .arg(socket->peerPort())
               .arg(kHeadDeadlineMs),
           address, true);
    forget(socket);
  }
  for (const auto& due : refusals_.TakeDue(now))
    LogAlwaysEventFile(kHead + QStringLiteral("accept() ??? ERROR, ") + QString::number(due.heldBack) +
                       QStringLiteral(" more refusals in the last minute: ") + due.key);
}

// kind is the key by which refusals_ limits the log lines, why the text of one line. Each call
// counts in the metrics even when its line is held back; only with failure set does it count
// against the address.
void MetricsEndpoint::refuse(const QString& kind, const QString& why, const QString& address, bool failure) {
  const qint64 now = MonotonicMilliseconds();
  Watch().metricsRefusals.Add();
  if (failure) failures_.NoteRefusal(address, now);
  const RepeatLimiter::Decision decision = refusals_.Note(kind, now);
  if (!decision.write) return;
  QString line = kHead + QStringLiteral("accept() ??? ERROR, ") + why;
  if (decision.heldBack > 0)
    line += QStringLiteral(" (and ") + QString::number(decision.heldBack) +
            QStringLiteral(" more in the last minute)");
  LogAlwaysEventFile(line);
}

void MetricsEndpoint::read(QTcpSocket* socket) {
  const auto it = connections_.find(socket);
  if (it == connections_.end() || it->answered) {
    socket->readAll();  // one request per connection; anything after it is dropped
    return;
  }
  // peek() leaves the bytes in the buffer, so a head that comes in pieces is looked at from its
  // start each time. Exactly kMaxRequestBytes without a blank line still waits; one byte more gets
  // 431.
  const QByteArray pending = socket->peek(kMaxRequestBytes + 1);
  const qsizetype end = pending.indexOf(kHeadEnd);
  if (end >= 0) {
    socket->read(end + kHeadEnd.size());
    answer(socket, pending.left(end));
  } else if (pending.size() > kMaxRequestBytes) {
    refuse(QStringLiteral("oversized requests from ") + it->address,
           QStringLiteral("request head from %1:%2 longer than %3 bytes")
               .arg(it->address)
               .arg(socket->peerPort())
               .arg(kMaxRequestBytes),
           it->address, true);
    reply(socket, "431 Request Header Fields Too Large", "request too large\n");
  }
}

bool MetricsEndpoint::authorised(const QByteArray& head) const {
  if (token_.isEmpty()) return true;
  const QByteArray expected = "Bearer " + token_;
  const QByteArray given = HeaderValue(head, "authorization");
  // The sizes must match first, as sodium_memcmp() reads the same number of bytes from both. Its
  // running time doesn't tell how many bytes agreed.
  return given.size() == expected.size() &&
         sodium_memcmp(given.constData(), expected.constData(), static_cast<std::size_t>(given.size())) == 0;
}

void MetricsEndpoint::answer(QTcpSocket* socket, const QByteArray& head) {
  const QString address = connections_.value(socket).address;
  // The token first: without it a peer learns nothing of what the endpoint would serve.
  if (!authorised(head)) {
    refuse(QStringLiteral("wrong bearer token from ") + address,
           QStringLiteral("missing or wrong bearer token from %1:%2").arg(address).arg(socket->peerPort()),
           address, true);
    reply(socket, "401 Unauthorized", "bearer token required\n");
    return;
  }
  // A right token clears the address's earlier failures. Without a token every request gets this
  // far, so passing proves nothing and the count stays.
  if (!token_.isEmpty()) failures_.Forget(address);
  const qsizetype lineEnd = head.indexOf("\r\n");
  const QList<QByteArray> requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
  const bool headOnly = requestLine.size() == 3 && requestLine[0] == "HEAD";
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
    reply(socket, "400 Bad Request", "bad request\n");
  } else if (requestLine[0] != "GET" && !headOnly) {
    reply(socket, "405 Method Not Allowed", "only GET and HEAD\n");
  } else if (requestLine[1] != "/metrics" && !requestLine[1].startsWith("/metrics?")) {
    // /metrics?x=1 is served like /metrics, while /metricsx ends here.
    reply(socket, "404 Not Found", "only /metrics\n", !headOnly);
  } else {
    reply(socket, "200 OK", renderedText(), !headOnly, kExpositionType);
  }
}

const QByteArray& MetricsEndpoint::renderedText() {
  const qint64 now = MonotonicMilliseconds();
  // Requests less than kRenderedTextMs after a rendering share its text, so frequent scrapes don't
  // build it anew each time.
  if (rendered_.isEmpty() || now - renderedAtMs_ >= kRenderedTextMs || now < renderedAtMs_) {
    rendered_ = PrometheusText(WatchedDvrs(), Watch());
    renderedAtMs_ = now;
  }
  return rendered_;
}

void MetricsEndpoint::reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& body,
                            bool withBody, const QByteArray& contentType) {
  // From here closeLateConnections() applies the answer deadline instead of the head deadline, and
  // read() drops whatever else arrives.
  if (const auto it = connections_.find(socket); it != connections_.end()) it->answered = true;
  // Content-Length gives the size of the body even when withBody is false, so HEAD gets the same
  // headers as GET.
  QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
                        "\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n";
  if (status.startsWith("401")) response += "WWW-Authenticate: Bearer\r\n";
  response += "\r\n";
  if (withBody) response += body;
  socket->write(response);
  // Qt closes only after the written bytes have gone out; a peer that doesn't take them is cut off
  // by closeLateConnections().
  socket->disconnectFromHost();
}

}  // namespace vistrand::host
