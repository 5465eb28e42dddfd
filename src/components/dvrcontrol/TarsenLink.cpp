#include "components/dvrcontrol/TarsenLink.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QTcpSocket>
#include <algorithm>
#include <limits>

#include "components/dvrcontrol/LinkKeepAlive.h"
#include "components/dvrcontrol/TarsenApi.h"
#include "dvrprotocol/DvrAnswers.h"
#include "dvrprotocol/DvrElementReader.h"
#include "dvrprotocol/DvrElementWriter.h"
#include "dvrprotocol/DvrVocabulary.h"
#include "dvrprotocol/PasswordMask.h"
#include "foundation/Clock.h"
#include "foundation/ControlCharacters.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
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
      return dvr_vocabulary::TagUnableToFindServer;
    case QAbstractSocket::SocketTimeoutError:
      return dvr_vocabulary::TagServerNotResponding;
    default:
      return dvr_vocabulary::TagConnectionFailed;
  }
}

QString MessageOf(const DvrElements& elements) {
  for (const auto& element : elements) {
    if (element.name.toUpper() == u"MESSAGE") return element.value.toUpper();
  }
  return {};
}

int ClampedMs(qint64 ms) {
  return static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

TarsenLink::TarsenLink(QObject* parent)
    : QObject(parent),
      received_(TarsenApi::kDefaultMaximumLineBytes),
      timeoutMs_(TarsenApi::kDefaultResponseTimeoutMs),
      keepAliveMs_(TarsenApi::kDefaultKeepAlivePeriodMs) {
  timeoutTimer_.setSingleShot(true);
  silenceTimer_.setSingleShot(true);
  connect(&timeoutTimer_, &QTimer::timeout, this, &TarsenLink::onResponseTimeout);
  connect(&silenceTimer_, &QTimer::timeout, this, &TarsenLink::onSilenceCheck);
  intake_.setSingleShot(true);
  intake_.setInterval(0);
  connect(&intake_, &QTimer::timeout, this, &TarsenLink::onReadyRead);
  heldBackLines_.callOnTimeout([this] { WriteHeldBackLines(); });
  heldBackLines_.start();
}

TarsenLink::~TarsenLink() { discardSocket(); }

void TarsenLink::setResponseTimeoutMs(int milliseconds) { timeoutMs_ = std::max(1, milliseconds); }

void TarsenLink::setKeepAlivePeriodMs(int milliseconds) {
  keepAliveMs_ = std::max(1, milliseconds);
  if (loggedIn_) armSilenceCheck(silenceLimitMs());
}

bool TarsenLink::isOpen() const { return socket_ && linkUp_; }

bool TarsenLink::probing() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return p.probe; });
}

QString TarsenLink::linkName() const { return host_ + u':' + QString::number(port_); }

QString TarsenLink::linkHead() const { return TraceHead(u"TarsenAPI", u"Link", linkName()); }

void TarsenLink::logLinkError(const QString& what) const {
  LogAlwaysEventFile(linkHead() + QStringLiteral("??? ERROR, ") + what + u';');
}

void TarsenLink::LogLimited(const QString& kind, const QString& what) {
  dvrLines_.Write(kind, linkHead() + QStringLiteral("??? ERROR, ") + what + u';');
}

void TarsenLink::WriteHeldBackLines() { dvrLines_.WriteDue(linkHead()); }

void TarsenLink::WriteAllHeldBackLines() { dvrLines_.WriteAllHeldBack(linkHead()); }

void TarsenLink::send(const QString& text, const DvrElements& request) {
  const QString name = RequestName(request).toUpper();
  if (name == u"CONNECT") {
    sendConnect(text, request);
    return;
  }
  if (!socket_) {
    EmitOwnAnswer(NoLinkAnswer(request));
    return;
  }
  if (pending_.size() >= kMaximumPending) {
    logLinkError(QString::number(pending_.size()) +
                 QStringLiteral(" requests wait for an answer, request not sent, ") +
                 QStringLiteral("sData=") + MaskPasswordElements(text));
    EmitOwnAnswer(NoLinkAnswer(request));
    return;
  }
  if (name == u"CLOSE") closing_ = true;
  if (name == u"EVENTPOLLING") {
    const QString command = DvrElementValue(request, u"COMMAND");
    if (command.compare(u"Enable", Qt::CaseInsensitive) == 0) pollingCommand_ = QStringLiteral("Enable");
    if (command.compare(u"Disable", Qt::CaseInsensitive) == 0) pollingCommand_ = QStringLiteral("Disable");
  }
  enqueue(text, request);
}

void TarsenLink::sendConnect(const QString& text, const DvrElements& request) {
  lastConnect_ = request;
  const QString address = DvrElementValue(request, u"ADDRESS");
  const auto port = NumericValue(DvrElementValue(request, u"PORT"));
  const bool portUsable = port && *port >= 1 && *port <= 65535 && *port == static_cast<int>(*port);
  if (socket_ && address == host_ && portUsable && static_cast<quint16>(*port) == port_) {
    enqueue(text, request);  // the DVR itself answers a Connect on a link it has
    return;
  }
  if (socket_) {
    Trace(kTraceLevel, [&] { return linkHead() + QStringLiteral("replaced;"); });
    const QList<Pending> pending = std::exchange(pending_, {});
    discardSocket();
    answerWithoutLink(pending, dvr_vocabulary::TagConnectionFailed);
  }
  host_ = address;
  port_ = portUsable ? static_cast<quint16>(*port) : 0;
  if (address.isEmpty() || !portUsable) {
    logLinkError(QStringLiteral("Connect names no usable ADDRESS and PORT, sData=") +
                 MaskPasswordElements(text));
    EmitOwnAnswer(ConnectFailureAnswer(request, address.isEmpty() ? dvr_vocabulary::TagUnableToFindServer
                                                                  : dvr_vocabulary::TagConnectionFailed));
    return;
  }
  closing_ = false;
  pollingCommand_ = QStringLiteral("Disable");  // a new log-in starts without event polling
  openSocket();
  enqueue(text, request);
  socket_->connectToHost(host_, port_);
}

void TarsenLink::sendProbe(qint64 silentMs) {
  // EventPolling repeating what the window last asked is answered by every
  // DVR and changes nothing on it.
  const DvrElements probe{{QStringLiteral("REQUEST"), QStringLiteral("EventPolling")},
                          {QStringLiteral("VS"), DvrElementValue(lastConnect_, u"VS")},
                          {QStringLiteral("COMMAND"), pollingCommand_}};
  const QString text = DvrElementsText(probe);
  LogAlwaysEventFile(linkHead() + QStringLiteral("nothing from the DVR for ") + QString::number(silentMs) +
                     QStringLiteral(" ms, probing the link, sData=") + text + u';');
  enqueue(text, probe, true);
}

void TarsenLink::openSocket() {
  socket_ = new QTcpSocket(this);
  socket_->setReadBufferSize(kReadBufferBytes);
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
  silenceTimer_.stop();
  intake_.stop();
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

void TarsenLink::enqueue(const QString& text, const DvrElements& request, bool probe) {
  pending_.append(
      {request, text, RequestName(request).toUpper(), MonotonicMilliseconds() + timeoutMs_, false, probe});
  if (linkUp_) writePending(pending_.last());
  armTimeout();
}

void TarsenLink::writePending(Pending& pending) {
  Trace(kTraceLevel, [&] {
    return linkHead() + QStringLiteral("sent, sData=") + MaskPasswordElements(pending.text) + u';';
  });
  WriteLine(pending.text.toUtf8() + '\n');
  pending.written = true;
  // The DVR has its whole time to answer from the moment the request reaches
  // it: a request that waited for the link (a busy start of thousands) has
  // not been waiting on the DVR.
  pending.deadline = std::max(pending.deadline, MonotonicMilliseconds() + timeoutMs_);
}

void TarsenLink::WriteLine(const QByteArray& line) {
  // Straight to the kernel while nothing of ours waits in the socket's own buffer: the socket
  // would keep a 32 KB write buffer for good once written to, for a request line of a few
  // hundred bytes, and most of what thousands of links hold would be those buffers. What the
  // kernel does not take now, or a link it refuses, goes through the socket as before (in order
  // behind what waits there, the failure said by the socket).
  qsizetype sent = 0;
  if (socket_->bytesToWrite() == 0 && socket_->socketDescriptor() >= 0) {
    const ssize_t count = ::send(static_cast<int>(socket_->socketDescriptor()), line.constData(),
                                 static_cast<std::size_t>(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) sent = count;
  }
  if (sent < line.size()) socket_->write(line.constData() + sent, line.size() - sent);
}

void TarsenLink::armTimeout() {
  if (pending_.isEmpty()) {
    timeoutTimer_.stop();
    return;
  }
  qint64 earliest = std::numeric_limits<qint64>::max();
  for (const auto& pending : pending_) earliest = std::min(earliest, pending.deadline);
  timeoutTimer_.start(ClampedMs(earliest - MonotonicMilliseconds()));
}

void TarsenLink::armSilenceCheck(qint64 inMs) { silenceTimer_.start(ClampedMs(inMs)); }

void TarsenLink::onConnected() {
  linkUp_ = true;
  // Requests are small and answered one by one: none may wait for an earlier one's acknowledgement.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  lastHeardMs_ = MonotonicMilliseconds();
  // The kernel's own probes find a peer that vanished even while nothing is
  // to be said; the link's probe below finds one that is there but hung.
  const int periodSeconds = std::max(1, keepAliveMs_ / 1000);
  EnableTcpKeepAlive(*socket_, periodSeconds * kSilentPeriods, periodSeconds, kSilentPeriods);
  Trace(kTraceLevel, [&] { return linkHead() + QStringLiteral("connected;"); });
  for (auto& pending : pending_) {
    if (!pending.written) writePending(pending);
  }
  armTimeout();
}

void TarsenLink::SetIntakePaused(bool paused) {
  if (intakePaused_ == paused) return;
  intakePaused_ = paused;
  if (!paused && socket_ && socket_->bytesAvailable() > 0) intake_.start();
}

void TarsenLink::onReadyRead() {
  if (!socket_ || (intakePaused_ && !draining_)) return;
  const quint64 generation = generation_;
  // All of a slice or less is asked for as the socket holds it: its read buffer goes with the bytes
  // (instead of a copy, and the buffer kept for good: 16 KB a link while the DVR is quiet).
  const QByteArray bytes = socket_->read(std::min(socket_->bytesAvailable(), kReadSliceBytes));
  if (socket_->bytesAvailable() > 0) intake_.start();
  if (!bytes.isEmpty()) lastHeardMs_ = MonotonicMilliseconds();
  const QStringList texts = received_.take(bytes);
  for (const QString& text : texts) {
    if (generation != generation_) return;  // a handler of an earlier text ended this link
    handleText(text);
  }
  if (received_.overflowed() && generation == generation_) {
    // The link holds no more of a line than its cap and ends cleanly; a DVR that
    // does it again after every log-in costs a few lines a minute, not one each time.
    const QString bytesText = QString::number(received_.maximumLineBytes()) + QStringLiteral(" bytes");
    takeDown(QStringLiteral("a line from the DVR is longer than ") + bytesText,
             dvr_vocabulary::TagConnectionFailed, QStringLiteral("lines longer than ") + bytesText);
  }
}

void TarsenLink::onSocketEnded(QAbstractSocket::SocketError error) {
  if (!socket_) return;
  // What arrived just before the DVR hung up is still heard, paused or not: the
  // bytes the link has not taken yet die with the socket.
  if (!TakeWhatWasRead()) return;
  const QString reason = socket_->errorString();
  takeDown(QStringLiteral("link ended: ") + reason,
           linkUp_ ? dvr_vocabulary::TagConnectionFailed : ConnectFailureMessage(error));
}

void TarsenLink::handleText(const QString& text) {
  const auto elements = ReadDvrElements(text);
  Settled settled = Settled::Nothing;
  if (elements && elements->first().name.toUpper() == u"RESPONSE") {
    const QString name = elements->first().value.toUpper();
    if (name != u"TIMESTAMP") {
      settled = settle(name, MessageOf(*elements));
      if (settled == Settled::Nothing) {
        // An answer to nothing we asked (a DVR gone wrong, or someone else on the link) changes
        // nothing: only the answer to our own Connect may end a session.
        LogLimited(QStringLiteral("unasked answers"),
                   QStringLiteral("the DVR sent an answer to no request of ours, ignored, text=") +
                       ShortSample(text, kLoggedOutsideTextLimit));
        return;
      }
    }
  }
  if (settled == Settled::ProbeAnswer) {
    Trace(kTraceLevel, [&] { return linkHead() + QStringLiteral("the DVR answered the probe;"); });
    return;
  }
  emit response(text, elements.value_or(DvrElements{}));
  if (settled == Settled::CloseAnswer && socket_) {
    Trace(kTraceLevel, [&] { return linkHead() + QStringLiteral("closed;"); });
    const QList<Pending> pending = std::exchange(pending_, {});
    closing_ = false;
    discardSocket();
    armTimeout();
    answerWithoutLink(pending, dvr_vocabulary::TagConnectionFailed);
  }
}

TarsenLink::Settled TarsenLink::settle(const QString& upperName, const QString& message) {
  const auto matches = [&](const Pending& p) {
    return p.written && (upperName.isEmpty() || p.upperName == upperName);
  };
  const auto found = std::find_if(pending_.begin(), pending_.end(), matches);
  if (found == pending_.end()) return Settled::Nothing;
  const Pending answered = *found;
  pending_.erase(found);
  armTimeout();
  if (answered.probe) return Settled::ProbeAnswer;
  if (answered.upperName == u"CONNECT") {
    if (message == dvr_vocabulary::TagConnectedAndLoggedIn) {
      loggedIn_ = true;
      armSilenceCheck(silenceLimitMs());
    } else if (message != dvr_vocabulary::TagAlreadyConnectedOrServerIsNotClosed) {
      loggedIn_ = false;
      silenceTimer_.stop();
    }
  }
  return answered.upperName == u"CLOSE" ? Settled::CloseAnswer : Settled::Answer;
}

void TarsenLink::onSilenceCheck() {
  if (!socket_ || !loggedIn_ || closing_) return;
  // Bytes the link has not taken yet (paused, or a slice at a time) were heard.
  if (intakePaused_ || socket_->bytesAvailable() > 0) lastHeardMs_ = MonotonicMilliseconds();
  const qint64 silent = MonotonicMilliseconds() - lastHeardMs_;
  if (silent < silenceLimitMs()) {
    armSilenceCheck(silenceLimitMs() - silent);
    return;
  }
  // A probe on its way is settled by its answer or by the response time-out.
  if (!probing()) sendProbe(silent);
  armSilenceCheck(silenceLimitMs());
}

bool TarsenLink::KernelHoldsNews() const {
  const qintptr descriptor = socket_ ? socket_->socketDescriptor() : -1;
  if (descriptor < 0) return false;
  if (socket_->bytesAvailable() > 0) return true;  // read from the kernel, not yet taken (a slice at a time)
  if (socket_->state() == QAbstractSocket::ConnectingState) {
    pollfd writable{static_cast<int>(descriptor), POLLOUT, 0};
    return ::poll(&writable, 1, 0) == 1;
  }
  int waiting = 0;
  return ::ioctl(static_cast<int>(descriptor), FIONREAD, &waiting) == 0 && waiting > 0;
}

void TarsenLink::onResponseTimeout() {
  const qint64 now = MonotonicMilliseconds();
  const auto expired =
      std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.deadline <= now; });
  if (expired == pending_.end()) {
    armTimeout();
    return;
  }
  // A loop busy elsewhere (thousands of links starting, a burst) may come to
  // this timer before the link's own news that the kernel already holds (the
  // connection made, bytes from the DVR): the verdict waits for the loop to
  // take them, for one more time-out at most.
  // A paused intake holds the answer, if any, behind texts not taken yet: the
  // verdict waits until the window takes them.
  if (intakePaused_ || (now < expired->deadline + timeoutMs_ && KernelHoldsNews())) {
    timeoutTimer_.start(kCatchUpMs);
    return;
  }
  const QString what = expired->probe
                           ? QStringLiteral("the link is silent: nothing from the DVR for ") +
                                 QString::number(now - lastHeardMs_) +
                                 QStringLiteral(" ms and no answer to the probe within ") +
                                 QString::number(timeoutMs_) + QStringLiteral(" ms")
                           : QStringLiteral("no answer from the DVR within ") + QString::number(timeoutMs_) +
                                 QStringLiteral(" ms, sData=") + MaskPasswordElements(expired->text);
  if (expired->upperName == u"CLOSE") closing_ = true;  // ends the link as the Close asked
  takeDown(what, dvr_vocabulary::TagServerNotResponding);
}

bool TarsenLink::TakeWhatWasRead() {
  const quint64 generation = generation_;
  draining_ = true;
  while (socket_ && generation == generation_ && socket_->bytesAvailable() > 0) onReadyRead();
  draining_ = false;
  return socket_ && generation == generation_;
}

void TarsenLink::Drop(const QString& reason) {
  if (!socket_) return;
  // The reports the link read before the session stopped being ours are the
  // DVR's word all the same (an alarm among them is one): they reach the
  // window before the link goes. What the kernel still holds was never read
  // and goes with the link; its size is said in the link's line.
  if (!TakeWhatWasRead()) return;
  int unread = 0;
  if (::ioctl(static_cast<int>(socket_->socketDescriptor()), FIONREAD, &unread) != 0) unread = 0;
  closing_ = false;
  takeDown(unread > 0 ? reason + QStringLiteral(", ") + QString::number(unread) +
                            QStringLiteral(" bytes from the DVR not read yet are discarded")
                      : reason,
           dvr_vocabulary::TagConnectionFailed);
}

void TarsenLink::takeDown(const QString& reason, const QString& connectMessage, const QString& limitedKind) {
  const bool wasLoggedIn = loggedIn_;
  const QList<Pending> pending = std::exchange(pending_, {});
  discardSocket();
  timeoutTimer_.stop();
  if (closing_) {
    closing_ = false;
    Trace(kTraceLevel, [&] { return linkHead() + reason + u';'; });
    answerWithoutLink(pending, connectMessage);
    return;
  }
  if (limitedKind.isEmpty()) {
    logLinkError(reason);
  } else {
    LogLimited(limitedKind, reason);
  }
  answerWithoutLink(pending, connectMessage);
  // The window hears of the loss as an unasked SERVER CLOSED and decides when to connect again.
  if (wasLoggedIn) EmitOwnAnswer(ServerClosedAnswer());
}

void TarsenLink::answerWithoutLink(const QList<Pending>& pending, const QString& connectMessage) {
  for (const auto& p : pending) {
    if (p.probe) continue;
    EmitOwnAnswer(p.upperName == u"CONNECT" ? ConnectFailureAnswer(p.request, connectMessage)
                                            : NoLinkAnswer(p.request));
  }
}

void TarsenLink::EmitOwnAnswer(const DvrElements& elements) {
  emit response(DvrElementsText(elements), elements);
}

DvrElements TarsenLink::ServerClosedAnswer() const {
  const DvrElements close{{QStringLiteral("REQUEST"), QStringLiteral("Close")},
                          {QStringLiteral("VS"), DvrElementValue(lastConnect_, u"VS")}};
  return NoLinkAnswer(close);
}

}  // namespace vistrand
