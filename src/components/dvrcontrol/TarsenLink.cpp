#include "components/dvrcontrol/TarsenLink.h"

#include <QPointer>
#include <QTcpSocket>
#include <algorithm>
#include <limits>

#include "components/dvrcontrol/DvrAnswers.h"
#include "components/dvrcontrol/TarsenApi.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PasswordMask.h"
#include "foundation/Trace.h"

namespace vistrand {
namespace {

constexpr int kTraceLevel = 8;

// The CONNECT answer for a TCP connection that could not be made.
QString ConnectFailureMessage(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
      return dvrmessage::UnableToFindServer;
    case QAbstractSocket::SocketTimeoutError:
      return dvrmessage::ServerNotResponding;
    default:
      return dvrmessage::ConnectionFailed;
  }
}

QString MessageOf(const DvrElements& elements) {
  for (const auto& element : elements) {
    if (element.name.toUpper() == u"MESSAGE") return element.value.toUpper();
  }
  return {};
}

}  // namespace

TarsenLink::TarsenLink(QObject* parent)
    : QObject(parent),
      received_(TarsenApi::kDefaultMaximumLineBytes),
      timeoutMs_(TarsenApi::kDefaultResponseTimeoutMs),
      initialBackoffMs_(TarsenApi::kDefaultReconnectInitialMs),
      maximumBackoffMs_(TarsenApi::kDefaultReconnectMaximumMs),
      backoffMs_(TarsenApi::kDefaultReconnectInitialMs) {
  timeoutTimer_.setSingleShot(true);
  reconnectTimer_.setSingleShot(true);
  connect(&timeoutTimer_, &QTimer::timeout, this, &TarsenLink::onResponseTimeout);
  connect(&reconnectTimer_, &QTimer::timeout, this, &TarsenLink::onReconnectTick);
}

TarsenLink::~TarsenLink() { discardSocket(); }

void TarsenLink::setResponseTimeoutMs(int milliseconds) { timeoutMs_ = std::max(1, milliseconds); }

void TarsenLink::setReconnectDelaysMs(int initialMs, int maximumMs) {
  initialBackoffMs_ = std::max(1, initialMs);
  maximumBackoffMs_ = std::max(initialBackoffMs_, maximumMs);
  backoffMs_ = std::clamp(backoffMs_, initialBackoffMs_, maximumBackoffMs_);
}

bool TarsenLink::isOpen() const { return socket_ && linkUp_; }

QString TarsenLink::linkName() const { return host_ + u':' + QString::number(port_); }

QString TarsenLink::linkHead() const { return TraceHead(u"TarsenAPI", u"Link", linkName()); }

void TarsenLink::logLinkError(const QString& what) const {
  LogAlwaysEventFile(linkHead() + QStringLiteral("??? ERROR, ") + what + u';');
}

void TarsenLink::send(const QString& text, const DvrElements& request) {
  const QString name = RequestName(request).toUpper();
  if (name == u"CONNECT") {
    sendConnect(text, request);
    return;
  }
  if (!socket_ || restoring_) {
    // Closing ends a restore: nobody wants the link back.
    if (name == u"CLOSE") stopRestoring();
    emit response(NoLinkAnswer(request));
    return;
  }
  if (pending_.size() >= kMaximumPending) {
    logLinkError(QString::number(pending_.size()) +
                 QStringLiteral(" requests wait for an answer, request not sent, ") +
                 QStringLiteral("sData=") + MaskPasswordElements(text));
    emit response(NoLinkAnswer(request));
    return;
  }
  if (name == u"CLOSE") closing_ = true;
  enqueue(text, request, false);
}

void TarsenLink::sendConnect(const QString& text, const DvrElements& request) {
  stopRestoring();
  lastConnectText_ = text;
  lastConnect_ = request;
  const QString address = DvrElementValue(request, u"ADDRESS");
  const auto port = NumericValue(DvrElementValue(request, u"PORT"));
  const bool portUsable = port && *port >= 1 && *port <= 65535 && *port == static_cast<int>(*port);
  if (socket_ && address == host_ && portUsable && static_cast<quint16>(*port) == port_) {
    enqueue(text, request, false);  // the DVR itself answers a Connect on a link it has
    return;
  }
  if (socket_) {
    Trace(kTraceLevel, [&] { return linkHead() + QStringLiteral("replaced;"); });
    const QList<Pending> pending = std::exchange(pending_, {});
    discardSocket();
    answerWithoutLink(pending, dvrmessage::ConnectionFailed);
  }
  host_ = address;
  port_ = portUsable ? static_cast<quint16>(*port) : 0;
  if (address.isEmpty() || !portUsable) {
    logLinkError(QStringLiteral("Connect names no usable ADDRESS and PORT, sData=") +
                 MaskPasswordElements(text));
    emit response(ConnectFailureAnswer(
        request, address.isEmpty() ? dvrmessage::UnableToFindServer : dvrmessage::ConnectionFailed));
    return;
  }
  closing_ = false;
  dvrClosed_ = false;
  openSocket();
  enqueue(text, request, false);
  socket_->connectToHost(host_, port_);
}

void TarsenLink::openSocket() {
  socket_ = new QTcpSocket(this);
  ++generation_;
  linkUp_ = false;
  loggedIn_ = false;
  received_.clear();
  connect(socket_, &QTcpSocket::connected, this, &TarsenLink::onConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &TarsenLink::onReadyRead);
  connect(socket_, &QTcpSocket::errorOccurred, this, &TarsenLink::onSocketEnded);
  connect(socket_, &QTcpSocket::disconnected, this,
          [this] { onSocketEnded(QAbstractSocket::RemoteHostClosedError); });
}

void TarsenLink::discardSocket() {
  if (!socket_) return;
  QTcpSocket* socket = std::exchange(socket_, nullptr);
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
  ++generation_;
  linkUp_ = false;
  loggedIn_ = false;
  received_.clear();
}

void TarsenLink::enqueue(const QString& text, const DvrElements& request, bool restoreAttempt) {
  pending_.append({request, text, RequestName(request).toUpper(), MonotonicMilliseconds() + timeoutMs_, false,
                   restoreAttempt});
  if (linkUp_) writePending(pending_.last());
  armTimeout();
}

void TarsenLink::writePending(Pending& pending) {
  Trace(kTraceLevel, [&] {
    return linkHead() + QStringLiteral("sent, sData=") + MaskPasswordElements(pending.text) + u';';
  });
  socket_->write(pending.text.toUtf8() + '\n');
  pending.written = true;
}

void TarsenLink::armTimeout() {
  if (pending_.isEmpty()) {
    timeoutTimer_.stop();
    return;
  }
  qint64 earliest = std::numeric_limits<qint64>::max();
  for (const auto& pending : pending_) earliest = std::min(earliest, pending.deadline);
  const qint64 wait =
      std::clamp<qint64>(earliest - MonotonicMilliseconds(), 0, std::numeric_limits<int>::max());
  timeoutTimer_.start(static_cast<int>(wait));
}

void TarsenLink::onConnected() {
  linkUp_ = true;
  // Requests are small and answered one by one: none may wait for an earlier one's acknowledgement.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  Trace(kTraceLevel, [&] { return linkHead() + QStringLiteral("connected;"); });
  for (auto& pending : pending_) {
    if (!pending.written) writePending(pending);
  }
}

void TarsenLink::onReadyRead() {
  if (!socket_) return;
  const quint64 generation = generation_;
  const QStringList texts = received_.take(socket_->readAll());
  for (const QString& text : texts) {
    if (generation != generation_) return;  // a handler of an earlier text ended this link
    handleText(text);
  }
  if (received_.overflowed() && generation == generation_) {
    takeDown(QStringLiteral("a line from the DVR is longer than ") +
                 QString::number(received_.maximumLineBytes()) + QStringLiteral(" bytes"),
             dvrmessage::ConnectionFailed);
  }
}

void TarsenLink::onSocketEnded(QAbstractSocket::SocketError error) {
  if (!socket_) return;
  // Answers that arrived just before the DVR hung up are still answers.
  const quint64 generation = generation_;
  if (socket_->bytesAvailable() > 0) onReadyRead();
  if (generation != generation_ || !socket_) return;
  const QString reason = socket_->errorString();
  takeDown(QStringLiteral("link ended: ") + reason,
           linkUp_ ? dvrmessage::ConnectionFailed : ConnectFailureMessage(error));
}

void TarsenLink::handleText(const QString& text) {
  const auto elements = ReadDvrElements(text);
  bool closeAnswered = false;
  if (elements && elements->first().name.toUpper() == u"RESPONSE") {
    const QString name = elements->first().value.toUpper();
    if (name != u"TIMESTAMP") closeAnswered = settle(name, MessageOf(*elements));
  }
  emit response(text);
  if (closeAnswered && socket_) {
    Trace(kTraceLevel, [&] { return linkHead() + QStringLiteral("closed;"); });
    const QList<Pending> pending = std::exchange(pending_, {});
    closing_ = false;
    discardSocket();
    armTimeout();
    answerWithoutLink(pending, dvrmessage::ConnectionFailed);
  }
}

bool TarsenLink::settle(const QString& upperName, const QString& message) {
  const auto matches = [&](const Pending& p) {
    return p.written && (upperName.isEmpty() || p.upperName == upperName);
  };
  const auto found = std::find_if(pending_.begin(), pending_.end(), matches);
  if (found == pending_.end()) {
    if (upperName == u"CLOSE" && message == dvrmessage::ServerClosed) dvrClosed_ = true;
    return false;
  }
  const Pending answered = *found;
  pending_.erase(found);
  armTimeout();
  if (answered.upperName == u"CONNECT") {
    if (message == dvrmessage::ConnectedAndLoggedIn) {
      loggedIn_ = true;
      if (restoring_) {
        LogAlwaysEventFile(linkHead() + QStringLiteral("link to the DVR restored after ") +
                           QString::number(restoreAttempts_) + QStringLiteral(" attempts;"));
      }
      restoring_ = false;
      backoffMs_ = initialBackoffMs_;
    } else if (message != dvrmessage::AlreadyConnected) {
      loggedIn_ = false;
      if (answered.restoreAttempt) {
        logLinkError(QStringLiteral("the DVR refused the restored link: ") + message);
        restoring_ = false;  // the window hears the answer and decides
      }
    }
  }
  return answered.upperName == u"CLOSE";
}

void TarsenLink::onResponseTimeout() {
  const qint64 now = MonotonicMilliseconds();
  const auto expired =
      std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.deadline <= now; });
  if (expired == pending_.end()) {
    armTimeout();
    return;
  }
  const QString what = QStringLiteral("no answer from the DVR within ") + QString::number(timeoutMs_) +
                       QStringLiteral(" ms, sData=") + MaskPasswordElements(expired->text);
  if (expired->upperName == u"CLOSE") closing_ = true;  // ends the link as the Close asked
  takeDown(what, dvrmessage::ServerNotResponding);
}

void TarsenLink::takeDown(const QString& reason, const QString& connectMessage) {
  const bool wasLoggedIn = loggedIn_;
  const QList<Pending> pending = std::exchange(pending_, {});
  discardSocket();
  timeoutTimer_.stop();
  if (restoring_) {
    Trace(kTraceLevel, [&] {
      return linkHead() + QStringLiteral("restore attempt ") + QString::number(restoreAttempts_) +
             QStringLiteral(" failed, ") + reason + u';';
    });
    scheduleNextAttempt();
    return;
  }
  if (closing_) {
    closing_ = false;
    Trace(kTraceLevel, [&] { return linkHead() + reason + u';'; });
    answerWithoutLink(pending, connectMessage);
    return;
  }
  logLinkError(reason);
  answerWithoutLink(pending, connectMessage);
  if (wasLoggedIn) {
    if (!dvrClosed_) emit response(serverClosedText());
    beginRestore();
  }
  dvrClosed_ = false;
}

void TarsenLink::answerWithoutLink(const QList<Pending>& pending, const QString& connectMessage) {
  for (const auto& p : pending) {
    if (p.restoreAttempt) continue;
    emit response(p.upperName == u"CONNECT" ? ConnectFailureAnswer(p.request, connectMessage)
                                            : NoLinkAnswer(p.request));
  }
}

QString TarsenLink::serverClosedText() const {
  const DvrElements close{{QStringLiteral("REQUEST"), QStringLiteral("Close")},
                          {QStringLiteral("VS"), DvrElementValue(lastConnect_, u"VS")}};
  return NoLinkAnswer(close);
}

void TarsenLink::beginRestore() {
  restoring_ = true;
  restoreAttempts_ = 0;
  backoffMs_ = initialBackoffMs_;
  LogAlwaysEventFile(linkHead() + QStringLiteral("restoring the link, first in ") +
                     QString::number(backoffMs_) + QStringLiteral(" ms;"));
  reconnectTimer_.start(backoffMs_);
}

void TarsenLink::scheduleNextAttempt() {
  backoffMs_ = std::min(backoffMs_ * 2, maximumBackoffMs_);
  reconnectTimer_.start(backoffMs_);
}

void TarsenLink::stopRestoring() {
  if (!restoring_) return;
  restoring_ = false;
  reconnectTimer_.stop();
  backoffMs_ = initialBackoffMs_;
  pending_.clear();
  discardSocket();
  armTimeout();
}

void TarsenLink::onReconnectTick() {
  if (!restoring_ || socket_) return;
  reconnectTimer_.stop();
  ++restoreAttempts_;
  Trace(kTraceLevel, [&] {
    return linkHead() + QStringLiteral("restore attempt ") + QString::number(restoreAttempts_) + u';';
  });
  closing_ = false;
  dvrClosed_ = false;
  openSocket();
  enqueue(lastConnectText_, lastConnect_, true);
  socket_->connectToHost(host_, port_);
}

}  // namespace vistrand
